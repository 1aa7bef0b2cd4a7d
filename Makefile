# The two commands of the README, and the project's other jobs; the build
# itself is CMake. Each target installs what it needs (scripts/install-deps)
# and tells its stages in one line each; a stage's whole output is in its
# build folder's logs/ when it fails. Each build folder holds one build:
#   build/          the release library and tool (demo, install)
#   build-test/     every test, with the sanitizers (test)
#   build-bench/    the release build with the benchmarks and their drawings
#   build-fuzz/     the fuzz targets, their corpora and findings
#   build-cross/    aarch64, s390x, i686, the plain code, valgrind, the build options
#   build-windows/  both DLLs, the Linux tool they are compared with, the archive
#   build-package/  the Debian packages
#   build-web/      the web page and its tests
# JOBS (every processor by default) is the one count of parallel jobs, which
# cmake --build, ctest and the package build take from the environment.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export JOBS
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)
STAGE := scripts/stage
MAKEFLAGS += --no-print-directory

.PHONY: help demo test install package package-test bench bench-search fuzz cross-test windows web \
  web-serve web-test web-bench clean

help: ## every target, one line each, and the settings they take
	@sed -n 's/^\([a-z-]*\):.*## \(.*\)/make \1|\2/p' $(MAKEFILE_LIST) | \
	  awk -F'|' '{ printf "%-18s %s\n", $$1, $$2 }'
	@echo "JOBS=N             the parallel jobs of every target (default: every processor, $(JOBS) here)"
	@echo "PREFIX, DESTDIR    where make install installs (/usr/local)"
	@echo "BENCH_GB=1, BENCH_ROUNDS, BENCH_CPU, FUZZ_SECONDS, WEB_PORT: as make bench, fuzz and web-serve tell"

# ---- The release build of the library and the tool.

build/CMakeCache.txt:
	@scripts/install-deps tool
	@$(STAGE) "configure (build/)" build/logs/configure.log \
	  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF
release: build/CMakeCache.txt
	@scripts/install-deps tool
	@$(STAGE) "build the filter and the scodl tool" build/logs/build.log cmake --build build

demo: release ## release build of the library and scodl; converts and renders the examples
	@mkdir -p build/demo
	@for f in examples/*.mf; do \
	  out=$${f%.mf}.scodl; png=build/demo/$$(basename $${f%.mf}).png; \
	  ./build/scodl convert -q "$$f" -o "$$out" || exit 1; \
	  ./build/scodl render "$$out" -o "$$png" || exit 1; \
	  echo "   $$f -> $$out -> $$png"; \
	done

# The system's library cache is refreshed when root installs into the
# system itself, in a folder where the dynamic loader looks (those that
# ldconfig lists), and the line says which it was.
PREFIX ?= /usr/local
install: release ## installs the library, its headers and scodl under PREFIX (with DESTDIR)
	@$(STAGE) "install into $(DESTDIR)$(PREFIX)" build/logs/install.log \
	  env DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" -eq 0 ] && command -v ldconfig >/dev/null; then \
	  dir=$$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/CMakeCache.txt); \
	  case "$$dir" in /*) lib=$$dir ;; *) lib="$(PREFIX)/$$dir" ;; esac; \
	  lib=$$(realpath -m "$$lib"); \
	  if ldconfig -v -N -X 2>/dev/null | sed -n 's/^\([^[:space:]][^:]*\):.*/\1/p' | \
	    xargs -r realpath -m | grep -qxF "$$lib"; then \
	    ldconfig && echo "== ldconfig: the library cache knows $(PREFIX)'s libraries"; \
	  else \
	    echo "== $$lib is not a folder the dynamic loader looks in: ldconfig not run (docs/installing.md)"; \
	  fi; fi

# ---- Tests.

test: ## every test, built with ASan and UBSan (ctest)
	@scripts/install-deps tool test
	@$(STAGE) "configure (build-test/, sanitizers on)" build-test/logs/configure.log \
	  cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSCODL_SANITIZE=ON -DSCODL_BENCH=OFF
	@$(STAGE) "build the library, the tool and the tests" build-test/logs/build.log \
	  cmake --build build-test
	@$(STAGE) "run the tests" build-test/logs/ctest.log \
	  ctest --test-dir build-test --output-on-failure
	@grep -E 'tests passed|tests failed' build-test/logs/ctest.log | sed 's/^/   /'

# The library and its unit tests on other machines and with other code:
# cross-built for 64-bit ARM and IBM Z under qemu-user and for 32-bit x86
# as the 32-bit DLL is built (x87 arithmetic, no SSE), run natively; with
# the plain code alone (SCODL_PORTABLE: no SSE2 lexing, point scaling or
# colour search); the kept outputs and the exact scaling under valgrind,
# whose x87 works in double precision as a host's 53-bit control word does;
# and every combination of the build options configured, the two that
# stand alone built.
CROSS_TARGETS ?= aarch64 s390x i686
VALGRIND_RUNS := test_system:*Golden.*:*Generated.*:ControlWord.* \
  test_scodl:ScaleFactor.*:ScaledCoord.IsExactWhere*:Orientation.GivesTheKnownVectors:Text.*:Coordinates.*
cross-test: ## the tests on aarch64, s390x (qemu-user) and i686, with the plain code, under valgrind; the build options
	@scripts/install-deps tool test cross valgrind
	@for t in $(CROSS_TARGETS) portable; do \
	  b=build-cross/$$t; \
	  if [ $$t = portable ]; then flags=-DSCODL_PORTABLE=ON; \
	  else flags=-DCMAKE_TOOLCHAIN_FILE=cmake/linux-$$t.cmake; fi; \
	  $(STAGE) "configure ($$b/)" $$b/logs/configure.log cmake -S . -B $$b $$flags \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_TOOLS=OFF -DSCODL_BENCH=OFF || exit 1; \
	  $(STAGE) "build the library and its tests ($$t)" $$b/logs/build.log cmake --build $$b || exit 1; \
	  $(STAGE) "run the tests ($$t)" $$b/logs/ctest.log ctest --test-dir $$b --output-on-failure || exit 1; \
	  grep -E 'tests passed|tests failed' $$b/logs/ctest.log | sed 's/^/   /'; \
	done
	@$(STAGE) "configure (build-cross/valgrind/)" build-cross/valgrind/logs/configure.log \
	  cmake -S . -B build-cross/valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_TOOLS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the tests (valgrind)" build-cross/valgrind/logs/build.log \
	  cmake --build build-cross/valgrind --target test_system test_scodl
	@for run in $(VALGRIND_RUNS); do \
	  prog=$${run%%:*} filter=$${run#*:}; \
	  $(STAGE) "$$prog under valgrind" build-cross/valgrind/logs/$$prog.log \
	    valgrind -q --error-exitcode=1 --suppressions=tests/valgrind.supp \
	    ./build-cross/valgrind/$$prog --gtest_filter="$$filter" || exit 1; \
	  grep -E '^\[  PASSED' build-cross/valgrind/logs/$$prog.log | sed 's/^/   /'; \
	done
	@for tools in ON OFF; do for tests in ON OFF; do for bench in ON OFF; do \
	  name=tools-$$tools.tests-$$tests.bench-$$bench; b=build-cross/options/$$name; \
	  $(STAGE) "configure the options $$name" $$b/logs/configure.log cmake -S . -B $$b \
	    -DCMAKE_BUILD_TYPE=Release -DSCODL_TOOLS=$$tools -DSCODL_TESTS=$$tests \
	    -DSCODL_BENCH=$$bench || exit 1; \
	  case $$name in tools-OFF.tests-OFF.bench-OFF | tools-OFF.tests-ON.bench-OFF) \
	    $(STAGE) "build $$name" $$b/logs/build.log cmake --build $$b || exit 1 ;; esac; \
	done; done; done

# The filter as Windows DLLs cross-built with mingw-w64, each with its test
# hosts (build-windows/x86-64/, build-windows/i686/): their exports, the
# 32-bit one's x87 instructions, each DLL's hosts under Wine (the 64-bit and
# the 32-bit one) against the Linux tool of the same tree
# (build-windows/linux/); then the Windows archive of this version
# (build-windows/package/), unpacked and tested on its own.
windows: ## both DLLs (x86-64, 32-bit x86), their tests under Wine, the archive scodl-filter-VERSION-windows.zip
	@scripts/install-deps tool windows
	@for arch in x86-64 i686; do \
	  toolchain=cmake/mingw-w64-$$(echo $$arch | tr - _).cmake; b=build-windows/$$arch; \
	  $(STAGE) "configure ($$b/, mingw-w64)" $$b/logs/configure.log \
	    cmake -S . -B $$b -DCMAKE_TOOLCHAIN_FILE=$$toolchain -DCMAKE_BUILD_TYPE=Release || exit 1; \
	  $(STAGE) "build scodlfilter.dll and its test hosts ($$arch)" $$b/logs/build.log \
	    cmake --build $$b || exit 1; \
	done
	@$(STAGE) "configure the Linux reference (build-windows/linux/)" build-windows/linux/logs/configure.log \
	  cmake -S . -B build-windows/linux -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the Linux scodl tool" build-windows/linux/logs/build.log \
	  cmake --build build-windows/linux --target scodl
	@echo "== check the exports"
	@tests/windows/check-exports x86_64-w64-mingw32-objdump build-windows/x86-64/scodlfilter.dll
	@tests/windows/check-exports i686-w64-mingw32-objdump build-windows/i686/scodlfilter.dll
	@echo "== no x87 arithmetic in the 32-bit DLL"
	@scripts/check-x87 i686-w64-mingw32-objdump build-windows/i686/scodlfilter.dll
	@tests/windows/run-tests build-windows/x86-64 build-windows/linux/scodl
	@tests/windows/run-tests build-windows/i686 build-windows/linux/scodl
	@echo "== make the Windows archive (build-windows/package/)"
	@scripts/make-windows-package
	@tests/windows/archive_test.sh build-windows/package/scodl-filter-$$(scripts/version)-windows.zip

# ---- Packages.

package: ## the Debian packages libscodlfilter3, libscodlfilter-dev and scodl, in build-package/
	@scripts/install-deps package
	@echo "== build the packages with dpkg-buildpackage (build-package/)"
	@scripts/make-package
package-test: package ## installs those packages, runs their test (debian/tests) and purges them (root)
	@tests/install/package_test.sh

# ---- Speed.

# The release build with the benchmarks, which the web page's tests also
# take the native tool and the drawing generator from.
build-bench/CMakeCache.txt:
	@scripts/install-deps tool bench
	@$(STAGE) "configure (build-bench/)" build-bench/logs/configure.log \
	  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=ON
bench-build: build-bench/CMakeCache.txt
	@scripts/install-deps tool bench
	@$(STAGE) "build (build-bench/)" build-bench/logs/build.log cmake --build build-bench

# The conversion against a byte loop that reads the same file: the ratio of
# their times (1 = as fast as reading the file) and the conversion's peak
# memory, written to a file as scodl convert writes any (synced, renamed
# into place) and to /dev/null; on the lines drawing of 100 MB (and of 1 GB
# with BENCH_GB=1), the project's mix of every command word (100 MB), a
# drawing as a host writes one (100 MB, five-digit coordinates) and a
# drawing of each command kind (20 MB), kept in build-bench/drawings/; with
# the instructions of each where perf or callgrind counts them; then Google
# Benchmark of the hot operations.
BENCH_ROUNDS ?= 7
BENCH_KINDS := m l c uF uO r wd t b8 strokes rects texts
export BENCH_CPU
BENCH_DIR := build-bench/drawings
bench: bench-build ## the conversion against a byte loop on every kind of drawing, to a file and to /dev/null, and the hot operations
	@mkdir -p $(BENCH_DIR)
	@for job in lines:100MB $(if $(filter 1,$(BENCH_GB)),lines:1GB) mix:100MB drawing:100MB \
	  $(foreach k,$(BENCH_KINDS),$(k):20MB); do \
	  kind=$${job%%:*} size=$${job#*:}; mf=$(BENCH_DIR)/$$kind-$$size.mf; \
	  bytes=$$(echo $$size | sed 's/MB/000000/; s/GB/000000000/'); \
	  [ -s $$mf ] || ./build-bench/scodl_make_drawing $$bytes $$mf $$kind || exit 1; \
	  for out in $(BENCH_DIR)/$$kind-$$size.scodl /dev/null; do \
	    echo "== $$kind, $$size, to $$out"; \
	    ./build-bench/scodl_ratio $(BENCH_ROUNDS) $$mf -- ./build-bench/scodl_byteloop $$mf \
	      -- ./build-bench/scodl convert -q $$mf -o $$out || exit 1; \
	  done; \
	  scripts/count-instructions $$mf ./build-bench/scodl_byteloop ./build-bench/scodl; \
	done
	./build-bench/scodl_bench

# The search for the drawing that costs the preview most against what its
# budget promises (bench/worst_search.cpp): SEARCH_RANDOM random drawings
# and SEARCH_CLIMB steps of a climb for each family, size and format, one
# worker on each processor of SEARCH_CPUS (idle ones: it measures processor
# time); the worst of each are written to build-bench/drawings/search/.
SEARCH_RANDOM ?= 24
SEARCH_CLIMB ?= 24
SEARCH_CPUS ?= 0,1,2,3
SEARCH_ARGS ?=
bench-search: bench-build ## the search for the drawing that costs the preview most against its promise (SEARCH_RANDOM, SEARCH_CLIMB, SEARCH_CPUS)
	@mkdir -p $(BENCH_DIR)/search
	./build-bench/scodl_worst_search --random $(SEARCH_RANDOM) --climb $(SEARCH_CLIMB) \
	  --cpus $(SEARCH_CPUS) --out $(BENCH_DIR)/search $(SEARCH_ARGS)

# Each fuzz target for FUZZ_SECONDS (default 60), clang only; the loop
# against its model is seeded with the metafiles of the convert target too.
FUZZ_SECONDS ?= 60
fuzz: ## each libFuzzer target for FUZZ_SECONDS (default 60), clang
	@scripts/install-deps tool fuzz
	@CXX=clang++ $(STAGE) "configure (build-fuzz/, clang)" build-fuzz/logs/configure.log \
	  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_FUZZ=ON \
	  -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF -DSCODL_TOOLS=OFF
	@$(STAGE) "build the fuzz targets" build-fuzz/logs/build.log cmake --build build-fuzz
	@for t in build-fuzz/fuzz_*; do \
	  name=$${t#build-fuzz/fuzz_}; mkdir -p build-fuzz/corpus-$$name build-fuzz/artifacts; \
	  seeds=fuzz/corpus/$$name; [ $$name != conversion_diff ] || seeds="$$seeds fuzz/corpus/convert"; \
	  echo "== fuzz $$name for $(FUZZ_SECONDS) s"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=build-fuzz/artifacts/ \
	    build-fuzz/corpus-$$name $$seeds >build-fuzz/logs/fuzz-$$name.log 2>&1 \
	    || { tail -n 40 build-fuzz/logs/fuzz-$$name.log; exit 1; }; \
	  tail -n 1 build-fuzz/logs/fuzz-$$name.log | sed 's/^/   /'; \
	done

# ---- The web page.

# The filter, the SCODL reader, its listing and check built with Debian's
# emscripten into build-web/scodl.{js,wasm}, beside the page's own files
# and the page in one file; then the sizes, as they go over the wire
# compressed. Debian's emscripten finds its JavaScript modules only through
# NODE_PATH. Each npm folder is installed once, from its package-lock.json.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8080
%/node_modules/.package-lock.json: %/package-lock.json
	@scripts/install-deps web
	@$(STAGE) "install $*'s npm packages ($*/node_modules)" build-web/logs/npm-$(subst /,-,$*).log \
	  env PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix $* --no-audit --no-fund
web: web/node_modules/.package-lock.json ## the web page in build-web/, and scodl-filter.html, the page in one file (emscripten)
	@scripts/install-deps web
	@$(STAGE) "configure (build-web/, emscripten)" build-web/logs/configure.log \
	  env $(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
	@$(STAGE) "build the module and the page" build-web/logs/build.log \
	  env $(WEB_ENV) cmake --build build-web
	@scripts/web-size build-web

web-serve: web ## ... served on http://127.0.0.1:WEB_PORT/ (default 8080), with the headers that let Stop reach the filter
	@node web/serve.mjs build-web $(WEB_PORT)

# First the kernels' tests built for WebAssembly, under node (whose
# fetch takes no file path, which Debian's emscripten would load them by);
# then the page's zip, and the page in Debian's chromium, headless, driven
# by puppeteer-core (no browser is downloaded), against the native tool of
# build-bench/, with drawings of every command kind from its generator.
# Screenshots in build-web/web-test/.
web-test: web bench-build tests/web/node_modules/.package-lock.json ## the page in headless chromium against the native tool, and its WebAssembly kernels
	@$(STAGE) "build the kernels' tests for WebAssembly" build-web/logs/build-tests.log \
	  env $(WEB_ENV) cmake --build build-web --target test_scodl_wasm
	@$(STAGE) "the kernels' tests in WebAssembly (node)" build-web/logs/wasm-tests.log \
	  node --no-experimental-fetch build-web/test_scodl_wasm.js
	@grep -E '^\[  PASSED' build-web/logs/wasm-tests.log | sed 's/^/   /'
	@$(STAGE) "the page's zip past 4 GiB, read by UnZip (node)" build-web/logs/zip-test.log \
	  node tests/web/zip_test.mjs build-web build-web/web-test-zip
	@grep -E '^(FAIL|==)' build-web/logs/zip-test.log | sed 's/^/   /'
	@$(STAGE) "the page in headless chromium" build-web/logs/web-test.log \
	  node tests/web/page_test.mjs build-web build-bench/scodl build-web/web-test \
	  build-bench/scodl_make_drawing
	@grep -E '^(FAIL|==)|screenshots' build-web/logs/web-test.log | sed 's/^/   /'

# The page's conversion of the lines drawing and of the mix (20 MB each,
# from make bench's generator) against the native tool on the same files.
web-bench: web bench-build tests/web/node_modules/.package-lock.json ## the page's conversion speed against the native tool's, in the browser
	@mkdir -p $(BENCH_DIR)
	@for kind in lines mix; do \
	  mf=$(BENCH_DIR)/$$kind-20MB.mf; \
	  [ -s $$mf ] || ./build-bench/scodl_make_drawing 20000000 $$mf $$kind || exit 1; \
	done
	@node bench/web_speed.mjs build-web build-bench/scodl $(BENCH_DIR)/lines-20MB.mf $(BENCH_DIR)/mix-20MB.mf

clean: ## removes every build folder and the npm packages
	rm -rf build build-test build-bench build-fuzz build-cross build-windows build-package build-web \
	  tests/web/node_modules web/node_modules

.PHONY: release bench-build
