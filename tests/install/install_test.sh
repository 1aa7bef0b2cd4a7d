#!/usr/bin/env bash
# Installs the project into a fresh prefix and builds the example host
# against it the two ways a host does (CMake's find_package, and a Makefile
# with pkg-config), then converts an example with each and compares the bytes
# with the tool's. Usage: install_test.sh BUILD_DIR SOURCE_DIR [FLAGS]
# (FLAGS: compiler and linker flags the host needs, the sanitizers' in a
# sanitized build).
set -euo pipefail
build=$1 source=$2 flags=${3-}
work=$(mktemp -d /tmp/scodl-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
# The pkg-config files hold after the tree is moved.
mv "$prefix" "$work/moved"
prefix=$work/moved
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
case "$(pkg-config --cflags --libs scodlfilter)" in
  *"$prefix"*) ;;
  *) echo "pkg-config does not give the prefix: $(pkg-config --cflags --libs scodlfilter)"; exit 1 ;;
esac

drawing=$source/examples/shapes.mf
"$prefix/bin/scodl" convert -q "$drawing" -o "$work/tool.scodl"

# find_package
cmake -S "$source/examples/host" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cmake.log"
cmake --build "$work/cmake-host" >>"$work/cmake.log"
"$work/cmake-host/host" "$drawing" "$work/cmake.scodl" >"$work/cmake-run.log" 2>&1
cmp "$work/tool.scodl" "$work/cmake.scodl"

# pkg-config, in a copy of the example as a user would have it
mkdir "$work/make-host"
cp "$source/examples/host/host.c" "$source/examples/host/Makefile" "$work/make-host/"
make -C "$work/make-host" CFLAGS="-O2 -Wall -Wextra -Werror $flags" LDFLAGS="$flags" >"$work/make.log"
LD_LIBRARY_PATH=$prefix/lib "$work/make-host/host" "$drawing" "$work/make.scodl" >"$work/make-run.log" 2>&1
cmp "$work/tool.scodl" "$work/make.scodl"

# What the host shows of the filter, and a stop at the first report.
grep -qx "0: Tavix SCODL Export Filter" "$work/cmake-run.log"
"$work/cmake-host/host" -s 0 "$drawing" "$work/stopped.scodl" >/dev/null 2>&1
"$prefix/bin/scodl" dump --check "$work/stopped.scodl"
[ "$(stat -c %s "$work/stopped.scodl")" -lt "$(stat -c %s "$work/tool.scodl")" ]
# A metafile without its header: 0, and the host's descriptors in order.
printf '@m 0 0\n' >"$work/bad.mf"
if "$work/cmake-host/host" "$work/bad.mf" "$work/bad.scodl" >/dev/null 2>&1; then
  echo "a metafile without its header converted"; exit 1
fi
echo "installed, built both ways, converted alike"
