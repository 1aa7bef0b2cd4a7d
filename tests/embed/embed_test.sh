#!/usr/bin/env bash
# Configures and builds tests/embed, which holds the project as a
# subdirectory, and runs its two hosts. Usage: embed_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/scodl-embed.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake -S "$source/tests/embed" -B "$work" -DSCODL_SOURCE="$source" -DCMAKE_BUILD_TYPE=Release \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; exit 1; }
[ "$("$work/c_host")" = "Tavix SCODL Export Filter" ]
[ "$("$work/cxx_host")" = "Tavix SCODL Export Filter" ]
echo "embedded: the library alone, both hosts run"
