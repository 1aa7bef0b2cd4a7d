#!/usr/bin/env bash
# The Windows archive as a user gets it: unpacked alone in an empty folder
# beside the archive, its example host built from the archive's files only
# with mingw-w64 for x86-64 and 32-bit x86, by LoadLibrary and by import
# library; the x86-64 hosts run under the 64-bit Wine and the 32-bit hosts
# under the 32-bit one on the examples, whose outputs must be the Linux
# build's; the README's own commands run as they stand; the import
# libraries for the other toolchain linked with lld-link; both DLLs' export
# tables checked.
# Usage: tests/windows/archive_test.sh ZIP
set -euo pipefail
zip=$(realpath "$1")
source=$(realpath "$(dirname "$0")/../..")
source "$source/tests/windows/wine.sh"
work=$(dirname "$zip")/archive-test
cleanup() {
  wine_stop
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
cd "$work"
unzip -q "$zip"
cd scodl-filter-*-windows
folder=$PWD

echo "== build the example host from the archive alone (mingw-w64)"
for arch in x64:x86_64 x86:i686; do
  dir=${arch%%:*} cc=${arch#*:}-w64-mingw32-gcc
  flags=(-O2 -Wall -Wextra -Werror -Iinclude)
  $cc "${flags[@]}" -o "$work/$dir-loaded.exe" examples/host.c
  $cc "${flags[@]}" -DSCODL_LINKED -o "$work/$dir-linked.exe" examples/host.c "$dir/lib/libscodlfilter.dll.a"
  mkdir -p "$work/$dir-dll"
  cp "$dir/bin/scodlfilter.dll" "$work/$dir-dll/"
done

# The 32-bit host linked with the header's decorated names imports the
# DLL's undecorated ones.
imports=$(i686-w64-mingw32-objdump -p "$work/x86-linked.exe")
grep -q 'FILTERPROCESS$' <<<"$imports" && ! grep -q 'FILTERPROCESS@' <<<"$imports" ||
  { echo "x86-linked.exe does not import FILTERPROCESS by its undecorated name"; exit 1; }
echo "   x86: the host linked with libscodlfilter.dll.a imports the undecorated names"

echo "== the exports of both DLLs"
"$source/tests/windows/check-exports" x86_64-w64-mingw32-objdump x64/bin/scodlfilter.dll
"$source/tests/windows/check-exports" i686-w64-mingw32-objdump x86/bin/scodlfilter.dll

echo "== link with the import libraries of the other toolchain (lld-link)"
cat >"$work/probe.c" <<'END'
#include "scodl/filter.h"
int entry(void) { return FILTERPROCESS(0, 0) + FILTERINFORMATION(0, 0) + FILTERSHUTDOWN(); }
END
for arch in x64:x86_64 x86:i686; do
  dir=${arch%%:*} target=${arch#*:}-pc-windows-msvc
  clang --target="$target" -ffreestanding -Iinclude -c "$work/probe.c" -o "$work/probe-$dir.obj"
  lld-link -nologo -entry:entry -subsystem:console -nodefaultlib "$work/probe-$dir.obj" \
    "$dir/lib/scodlfilter.lib" -out:"$work/probe-$dir.exe"
  imports=$(llvm-readobj --coff-imports "$work/probe-$dir.exe")
  for symbol in FILTERPROCESS FILTERINFORMATION FILTERSHUTDOWN; do
    grep -q "Symbol: $symbol " <<<"$imports" ||
      { echo "probe-$dir.exe does not import $symbol by its undecorated name:"; echo "$imports"; exit 1; }
  done
  echo "   $dir: scodlfilter.lib links, the names imported undecorated"
done

for arch in x64 x86; do
  echo "== run the $arch hosts under the $([ $arch = x64 ] && echo 64 || echo 32)-bit Wine"
  wine_start $arch "$work/prefix-$arch"
  cp "$work/$arch-loaded.exe" "$work/$arch-linked.exe" "$work/$arch-dll/"
  for host in $arch-loaded $arch-linked; do
    for f in "$source"/examples/*.mf; do
      stem=$(basename "${f%.mf}")
      timeout 60 "$wine" "$work/$arch-dll/$host.exe" "$(winpath "$f")" "$(winpath "$work/$host-$stem.scodl")" \
        >"$work/$host-$stem.log" 2>&1 || { cat "$work/$host-$stem.log"; exit 1; }
      cmp "$work/$host-$stem.scodl" "$source/tests/data/$stem.scodl"
    done
    echo "   $host.exe converts every example to the Linux build's bytes"
  done
  if [ $arch = x64 ]; then
    # The README's lines as they stand, in a copy of the folder, with its
    # "wine" the 64-bit Wine.
    commands=$(sed -n '/^Building the example/,/^On Windows/s/^    //p' README.md)
    [ "$(grep -c . <<<"$commands")" -eq 4 ] ||
      { echo "README.md: the example's four commands are not found:"; echo "$commands"; exit 1; }
    cp -r "$folder" "$work/readme"
    (
      cd "$work/readme"
      wine() { timeout 60 "$wine" "$@"; }
      while read -r line; do
        eval "$line" </dev/null >>"$work/readme.log" 2>&1 || { cat "$work/readme.log"; echo "failed: $line"; exit 1; }
      done <<<"$commands"
    )
    cmp "$work/readme/shapes.scodl" "$source/tests/data/shapes.scodl"
    echo "   the README's commands build the host and convert examples/shapes.mf to the Linux build's bytes"
  fi
  wine_stop
done
echo "   the archive builds, links and converts alike"
