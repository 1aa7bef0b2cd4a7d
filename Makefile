# The two commands of the README, and a few more; the build itself is CMake.
# Each target installs what it needs (scripts/install-deps) and tells its
# stages in one line each; a stage's whole output is in its build folder's
# logs/ when it fails.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
STAGE := scripts/stage
MAKEFLAGS += --no-print-directory

.PHONY: help release-build demo test install package package-test bench fuzz windows windows-test \
  windows-package cross-test valgrind-test portable-test web web-serve web-test web-bench bench-tools clean

# Every target, one line each.
help:
	@echo "make demo             release build of the library and scodl; converts and renders the examples"
	@echo "make test             every test, built with ASan and UBSan (ctest)"
	@echo "make install          installs the library, its headers and scodl (PREFIX=/usr/local, DESTDIR)"
	@echo "make package          the Debian packages libscodlfilter3, libscodlfilter-dev and scodl, in build-package/"
	@echo "make package-test     installs those packages with apt-get, uses them and purges them (root)"
	@echo "make windows          cross-builds scodlfilter.dll for x86-64 and 32-bit x86 with mingw-w64"
	@echo "make windows-test     ... and tests the DLL under Wine against the Linux build"
	@echo "make windows-package  the Windows archive scodl-filter-VERSION-windows.zip, and tests it"
	@echo "make cross-test       the library and its tests on aarch64 and s390x (qemu-user) and i686"
	@echo "make valgrind-test    the kept outputs and the exact scaling under valgrind"
	@echo "make portable-test    the tests with the plain code alone (no SSE2, no vector kernels)"
	@echo "make bench            the conversion against a byte loop, to a file and to /dev/null, and the hot operations"
	@echo "make fuzz             each libFuzzer target for FUZZ_SECONDS (default 60), clang"
	@echo "make web              the web page in build-web/: the filter and reader as WebAssembly (emscripten)"
	@echo "make web-serve        ... and serves it on http://127.0.0.1:WEB_PORT/ (default 8080)"
	@echo "make web-test         the page in headless chromium against the native tool (puppeteer-core)"
	@echo "make web-bench        the page's conversion speed against the native tool's, in the browser"
	@echo "make bench-tools      the release scodl and the drawing generator in build-bench/, for web-test and web-bench"
	@echo "make clean            removes every build folder"

# The release build of the library and the tool in build/, which demo and
# install share.
release-build:
	@scripts/install-deps tool
	@$(STAGE) "configure (build/)" build/logs/configure.log \
	  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the filter and the scodl tool" build/logs/build.log \
	  cmake --build build -j $(JOBS)

# Release build of the library and the tool; converts every example and
# renders its preview.
demo: release-build
	@mkdir -p build/demo
	@for f in examples/*.mf; do \
	  out=$${f%.mf}.scodl; png=build/demo/$$(basename $${f%.mf}).png; \
	  ./build/scodl convert -q "$$f" -o "$$out" || exit 1; \
	  ./build/scodl render "$$out" -o "$$png" || exit 1; \
	  echo "   $$f -> $$out -> $$png"; \
	done

# The release build installed under PREFIX (with DESTDIR before it, as for
# a package); the system's library cache is refreshed when root installs
# into the system itself.
PREFIX ?= /usr/local
install: release-build
	@$(STAGE) "install into $(DESTDIR)$(PREFIX)" build/logs/install.log \
	  env DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" -eq 0 ] && command -v ldconfig >/dev/null; then \
	  ldconfig && echo "== ldconfig: the library cache knows $(PREFIX)'s libraries"; fi

# The Debian packages of this version, and their test on this machine.
package:
	@scripts/install-deps package
	@echo "== build the packages with dpkg-buildpackage (build-package/)"
	@scripts/make-package
package-test: package
	@tests/install/package_test.sh

# Every test, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test:
	@scripts/install-deps tool test
	@$(STAGE) "configure (build-test/, sanitizers on)" build-test/logs/configure.log \
	  cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSCODL_SANITIZE=ON -DSCODL_BENCH=OFF
	@$(STAGE) "build the library, the tool and the tests" build-test/logs/build.log \
	  cmake --build build-test -j $(JOBS)
	@$(STAGE) "run the tests" build-test/logs/ctest.log \
	  ctest --test-dir build-test --output-on-failure -j $(JOBS)
	@grep -E 'tests passed|tests failed' build-test/logs/ctest.log | sed 's/^/   /'

# The conversion against a byte loop that reads the same file: the ratio of
# their times (1 = as fast as reading the file) and the conversion's peak
# memory, written to a file as scodl convert writes any (synced, renamed
# into place) and to /dev/null; on the lines drawing of 100 MB (and of 1 GB
# with BENCH_GB=1), the project's mix of every command word (100 MB), a
# drawing as a host writes one (100 MB, five-digit coordinates) and a
# drawing of each command kind (20 MB), kept under build/bench/; with the
# instructions of each where perf or callgrind counts them; then Google
# Benchmark of the hot operations.
BENCH_ROUNDS ?= 7
BENCH_KINDS := m l c uF uO r wd t b8 strokes rects texts
export BENCH_CPU
BENCH_DIR := build/bench
bench:
	@scripts/install-deps tool bench
	@$(STAGE) "configure (build-bench/)" build-bench/logs/configure.log \
	  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=ON
	@$(STAGE) "build" build-bench/logs/build.log cmake --build build-bench -j $(JOBS)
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

# Each fuzz target for FUZZ_SECONDS (default 60), clang only; the loop
# against its model is seeded with the metafiles of the convert target too.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps tool fuzz
	@CXX=clang++ $(STAGE) "configure (build-fuzz/, clang)" build-fuzz/logs/configure.log \
	  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_FUZZ=ON \
	  -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF -DSCODL_TOOLS=OFF
	@$(STAGE) "build the fuzz targets" build-fuzz/logs/build.log \
	  cmake --build build-fuzz -j $(JOBS)
	@for t in build-fuzz/fuzz_*; do \
	  name=$${t#build-fuzz/fuzz_}; mkdir -p build-fuzz/corpus-$$name build-fuzz/artifacts; \
	  seeds=fuzz/corpus/$$name; [ $$name != conversion_diff ] || seeds="$$seeds fuzz/corpus/convert"; \
	  echo "== fuzz $$name for $(FUZZ_SECONDS) s"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=build-fuzz/artifacts/ \
	    build-fuzz/corpus-$$name $$seeds >build-fuzz/logs/fuzz-$$name.log 2>&1 \
	    || { tail -n 40 build-fuzz/logs/fuzz-$$name.log; exit 1; }; \
	  tail -n 1 build-fuzz/logs/fuzz-$$name.log | sed 's/^/   /'; \
	done

# The web page: the filter, the SCODL reader, its listing and check built
# with Debian's emscripten into build-web/scodl.{js,wasm}, beside the page's
# own files; then the sizes, as they go over the wire compressed. Debian's
# emscripten finds its JavaScript modules only through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8080
web:
	@scripts/install-deps web
	@$(STAGE) "configure (build-web/, emscripten)" build-web/logs/configure.log \
	  env $(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
	@$(STAGE) "build the module and the page" build-web/logs/build.log \
	  env $(WEB_ENV) cmake --build build-web -j $(JOBS)
	@scripts/web-size build-web

# The page on 127.0.0.1 only, with the headers that let Stop reach a
# running conversion.
web-serve: web
	@node web/serve.mjs build-web $(WEB_PORT)

# The page in Debian's chromium, headless, driven by puppeteer-core (from
# npm, as tests/web/package-lock.json pins it; no browser is downloaded),
# against the native tool of build/. Screenshots in build-web/web-test/.
# Drawings of every command kind from make bench's generator go through it
# too.
web-test: web bench-tools
	@$(STAGE) "install puppeteer-core (tests/web/node_modules)" build-web/logs/npm.log \
	  env PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund
	@$(STAGE) "the page in headless chromium" build-web/logs/web-test.log \
	  node tests/web/page_test.mjs build-web build-bench/scodl build-web/web-test \
	  build-bench/scodl_make_drawing
	@grep -E '^(FAIL|==)|screenshots' build-web/logs/web-test.log | sed 's/^/   /'

# The page's conversion of the lines drawing and of the mix (20 MB each,
# from make bench's generator) against the native tool on the same files.
web-bench: web bench-tools
	@$(STAGE) "install puppeteer-core (tests/web/node_modules)" build-web/logs/npm.log \
	  env PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund
	@mkdir -p $(BENCH_DIR)
	@for kind in lines mix; do \
	  mf=$(BENCH_DIR)/$$kind-20MB.mf; \
	  [ -s $$mf ] || ./build-bench/scodl_make_drawing 20000000 $$mf $$kind || exit 1; \
	done
	@node bench/web_speed.mjs build-web build-bench/scodl $(BENCH_DIR)/lines-20MB.mf $(BENCH_DIR)/mix-20MB.mf

# The native tool and the drawing generator of build-bench/, for the page's
# tests and speed.
bench-tools:
	@scripts/install-deps tool bench
	@$(STAGE) "configure (build-bench/)" build-bench/logs/configure.log \
	  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=ON
	@$(STAGE) "build scodl and the drawing generator" build-bench/logs/build.log \
	  cmake --build build-bench -j $(JOBS) --target scodl scodl_make_drawing

# The filter as a Windows DLL, cross-built with mingw-w64:
# build-windows/scodlfilter.dll (x86-64) with its test hosts, and a 32-bit
# build-windows-i686/scodlfilter.dll that is only linked and checked.
windows:
	@scripts/install-deps windows
	@$(STAGE) "configure (build-windows/, mingw-w64 x86-64)" build-windows/logs/configure.log \
	  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release
	@$(STAGE) "build scodlfilter.dll and its test hosts" build-windows/logs/build.log \
	  cmake --build build-windows -j $(JOBS)
	@$(STAGE) "configure (build-windows-i686/, mingw-w64 i686)" build-windows-i686/logs/configure.log \
	  cmake -S . -B build-windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF
	@$(STAGE) "build the 32-bit scodlfilter.dll" build-windows-i686/logs/build.log \
	  cmake --build build-windows-i686 -j $(JOBS)

# The DLL's exports, and its test hosts under Wine, against the outputs of
# the Linux build of the same tree.
windows-test: windows
	@scripts/install-deps tool
	@$(STAGE) "configure the Linux reference (build-windows-ref/)" build-windows-ref/logs/configure.log \
	  cmake -S . -B build-windows-ref -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the Linux scodl tool" build-windows-ref/logs/build.log \
	  cmake --build build-windows-ref -j $(JOBS) --target scodl
	@echo "== check the exports"
	@tests/windows/check-exports x86_64-w64-mingw32-objdump build-windows/scodlfilter.dll
	@tests/windows/check-exports i686-w64-mingw32-objdump build-windows-i686/scodlfilter.dll
	@tests/windows/run-tests build-windows build-windows-ref/scodl

# The library and its unit tests cross-built for 64-bit ARM and IBM Z, run
# under qemu-user, and for 32-bit x86 as the 32-bit DLL is built (x87
# arithmetic, no SSE), run natively through its own loader.
CROSS_TARGETS ?= aarch64 s390x i686
cross-test:
	@scripts/install-deps cross
	@for t in $(CROSS_TARGETS); do \
	  $(STAGE) "configure (build-$$t/, cross-built)" build-$$t/logs/configure.log \
	    cmake -S . -B build-$$t -DCMAKE_TOOLCHAIN_FILE=cmake/linux-$$t.cmake \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_TOOLS=OFF -DSCODL_BENCH=OFF || exit 1; \
	  $(STAGE) "build the library and its tests for $$t" build-$$t/logs/build.log \
	    cmake --build build-$$t -j $(JOBS) || exit 1; \
	  $(STAGE) "run the tests on $$t" build-$$t/logs/ctest.log \
	    ctest --test-dir build-$$t --output-on-failure -j $(JOBS) || exit 1; \
	  grep -E 'tests passed|tests failed' build-$$t/logs/ctest.log | sed 's/^/   /'; \
	done

# The kept outputs, the golden files and the exact scaling under valgrind,
# whose x87 works in double precision, as a host's 53-bit control word does.
VALGRIND_RUNS := test_system:*Golden.*:*Generated.*:ControlWord.* \
  test_scodl:ScaleFactor.*:ScaledCoord.IsExactWhere*:Orientation.GivesTheKnownVectors:Text.*:Coordinates.*
valgrind-test:
	@scripts/install-deps library test valgrind
	@$(STAGE) "configure (build-valgrind/)" build-valgrind/logs/configure.log \
	  cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_TOOLS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the tests" build-valgrind/logs/build.log \
	  cmake --build build-valgrind -j $(JOBS) --target test_system test_scodl
	@for run in $(VALGRIND_RUNS); do \
	  prog=$${run%%:*} filter=$${run#*:}; \
	  $(STAGE) "$$prog under valgrind" build-valgrind/logs/$$prog.log \
	    valgrind -q --error-exitcode=1 --suppressions=tests/valgrind.supp ./build-valgrind/$$prog --gtest_filter="$$filter" || exit 1; \
	  grep -E '^\[  PASSED' build-valgrind/logs/$$prog.log | sed 's/^/   /'; \
	done

# The unit tests with the plain code only (SCODL_PORTABLE): no SSE2 lexing,
# point scaling or colour search, as on a processor without them.
portable-test:
	@scripts/install-deps library test
	@$(STAGE) "configure (build-portable/, SCODL_PORTABLE)" build-portable/logs/configure.log \
	  cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_PORTABLE=ON \
	  -DSCODL_TOOLS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the library and its tests" build-portable/logs/build.log \
	  cmake --build build-portable -j $(JOBS)
	@$(STAGE) "run the tests" build-portable/logs/ctest.log \
	  ctest --test-dir build-portable --output-on-failure -j $(JOBS)
	@grep -E 'tests passed|tests failed' build-portable/logs/ctest.log | sed 's/^/   /'

# The Windows archive of this version from both DLL builds, unpacked and
# tested on its own.
windows-package: windows
	@echo "== make the Windows archive (build-windows-package/)"
	@scripts/make-windows-package
	@tests/windows/archive_test.sh build-windows-package/scodl-filter-$$(scripts/version)-windows.zip

clean:
	rm -rf build build-test build-bench build-fuzz build-options build-windows build-windows-i686 \
	  build-windows-ref build-aarch64 build-s390x build-i686 build-valgrind build-portable \
	  build-package build-windows-package build-web tests/web/node_modules
