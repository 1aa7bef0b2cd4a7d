#!/usr/bin/env bash
# The Debian packages of build-package/ in a pristine Debian 12 root made
# with debootstrap (minbase): apt-get must pull in every runtime dependency
# by itself; then /usr/bin/scodl converts and renders the examples, and the
# example host builds with pkg-config and runs with no environment of its
# own. Needs root, debootstrap and Debian's archive. Run it whenever the
# packaging changes. Usage: tests/install/pristine_root_test.sh [ROOT]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${1:-build-package/pristine-root}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "== debootstrap --variant=minbase bookworm $root"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >build-package/debootstrap.log 2>&1 ||
    { tail -n 30 build-package/debootstrap.log >&2; exit 1; }
fi
mkdir -p "$root/work"
cp build-package/*.deb examples/*.mf examples/host/host.c examples/host/Makefile tests/data/shapes.scodl \
  tests/data/triangle.scodl "$root/work/"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" /bin/bash -euo pipefail -c '
cd /work
apt-get update -q >/dev/null
echo "== apt-get install ./*.deb in the pristine root"
apt-get install -y ./*.deb 2>&1 | grep -E "^(Setting up|The following NEW)" || true
for f in *.mf; do
  scodl convert -q "$f" -o "out-${f%.mf}.scodl"
  cmp "out-${f%.mf}.scodl" "${f%.mf}.scodl"
  scodl render "out-${f%.mf}.scodl" -o "${f%.mf}.png"
done
echo "   /usr/bin/scodl converts the examples to the kept bytes and renders them"
echo "== the example host with pkg-config"
apt-get install -y -q gcc make pkg-config >/dev/null
make -s CFLAGS="-O2 -Wall -Wextra -Werror"
./host shapes.mf host.scodl >/dev/null 2>&1
cmp host.scodl shapes.scodl
echo "   built with $(pkg-config --cflags --libs scodlfilter), runs with no environment variable"
'
