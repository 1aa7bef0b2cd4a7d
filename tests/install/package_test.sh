#!/usr/bin/env bash
# Installs the Debian packages of build-package/ with apt-get as a user
# would, runs the packages' own test on them (debian/tests/installed-filter,
# which autopkgtest runs too: /usr/bin/scodl on the examples, the packaged
# example host built against /usr), then purges the packages and checks
# that none of their files is left. Needs root.
# Usage: tests/install/package_test.sh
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

debian/tests/installed-filter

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
