#!/usr/bin/env bash
# Installs the Debian packages of build-package/ with apt-get as a user
# would, converts and renders the examples with /usr/bin/scodl, builds the
# example host against /usr with pkg-config and with CMake and runs it with
# no environment of its own, then purges the packages and checks that none
# of their files is left. Needs root. Usage: tests/install/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d "${TMPDIR:-/tmp}/scodl-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
debs=(build-package/*.deb)
packages=(libscodlfilter3 libscodlfilter-dev scodl)

echo "== install ${debs[*]##*/}"
apt-get install -y "${debs[@]/#/./}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
for p in "${packages[@]}"; do dpkg -L "$p" >>"$work/files"; done

echo "== convert and render the examples with /usr/bin/scodl"
for f in examples/*.mf; do
  stem=$(basename "${f%.mf}")
  /usr/bin/scodl convert -q "$f" -o "$work/$stem.scodl"
  cmp "$work/$stem.scodl" "tests/data/$stem.scodl"
  /usr/bin/scodl render "$work/$stem.scodl" -o "$work/$stem.png"
  [ -s "$work/$stem.png" ]
done
man -l /usr/share/man/man1/scodl.1.gz >/dev/null

echo "== build and run the example host with pkg-config and with CMake"
cp examples/host/host.c examples/host/Makefile "$work/"
make -C "$work" CFLAGS="-O2 -Wall -Wextra -Werror" >"$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; exit 1; }
env -u LD_LIBRARY_PATH "$work/host" examples/shapes.mf "$work/make-host.scodl" >/dev/null 2>&1
cmp "$work/make-host.scodl" tests/data/shapes.scodl
cmake -S examples/host -B "$work/cmake-host" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake-host" >>"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; exit 1; }
env -u LD_LIBRARY_PATH "$work/cmake-host/host" examples/shapes.mf "$work/cmake-host.scodl" >/dev/null 2>&1
cmp "$work/cmake-host.scodl" tests/data/shapes.scodl

echo "== purge the packages"
apt-get purge -y "${packages[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; exit 1; }
left=0
while read -r path; do
  [ -f "$path" ] || [ -L "$path" ] || continue
  echo "left after the purge: $path" >&2
  left=1
done <"$work/files"
[ $left -eq 0 ]
echo "   installed, used, built against and purged; no file left"
