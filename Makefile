# The two commands of the README, and a few more; the build itself is CMake.
# Each target installs what it needs (scripts/install-deps) and tells its
# stages in one line each; a stage's whole output is in its build folder's
# logs/ when it fails.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
STAGE := scripts/stage
MAKEFLAGS += --no-print-directory

.PHONY: demo test bench fuzz clean

# Release build of the library and the tool; converts every example and
# renders its preview.
demo:
	@scripts/install-deps tool
	@$(STAGE) "configure (build/)" build/logs/configure.log \
	  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF
	@$(STAGE) "build the filter and the scodl tool" build/logs/build.log \
	  cmake --build build -j $(JOBS)
	@mkdir -p build/demo
	@for f in examples/*.mf; do \
	  out=$${f%.mf}.scodl; png=build/demo/$$(basename $${f%.mf}).png; \
	  ./build/scodl convert -q "$$f" -o "$$out" || exit 1; \
	  ./build/scodl render "$$out" -o "$$png" || exit 1; \
	  echo "   $$f -> $$out -> $$png"; \
	done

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
# memory on a drawing of 100 MB (and of 1 GB with BENCH_GB=1), kept under
# build/bench/; then Google Benchmark of the hot operations.
BENCH_ROUNDS ?= 7
export BENCH_CPU
BENCH_DIR := build/bench
bench:
	@scripts/install-deps tool bench
	@$(STAGE) "configure (build-bench/)" build-bench/logs/configure.log \
	  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSCODL_TESTS=OFF -DSCODL_BENCH=ON
	@$(STAGE) "build" build-bench/logs/build.log cmake --build build-bench -j $(JOBS)
	@mkdir -p $(BENCH_DIR)
	@for size in 100MB $(if $(filter 1,$(BENCH_GB)),1GB); do \
	  mf=$(BENCH_DIR)/drawing-$$size.mf; bytes=$$(echo $$size | sed 's/MB/000000/; s/GB/000000000/'); \
	  [ -s $$mf ] || { echo "== generate $$mf"; ./build-bench/scodl_make_drawing $$bytes $$mf; } || exit 1; \
	  ./build-bench/scodl_ratio $(BENCH_ROUNDS) $$mf -- ./build-bench/scodl_byteloop $$mf \
	    -- ./build-bench/scodl convert -q $$mf -o $(BENCH_DIR)/drawing-$$size.scodl || exit 1; \
	done
	./build-bench/scodl_bench

# Each fuzz target for FUZZ_SECONDS (default 60), clang only.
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
	  echo "== fuzz $$name for $(FUZZ_SECONDS) s"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=build-fuzz/artifacts/ \
	    build-fuzz/corpus-$$name fuzz/corpus/$$name >build-fuzz/logs/fuzz-$$name.log 2>&1 \
	    || { tail -n 40 build-fuzz/logs/fuzz-$$name.log; exit 1; }; \
	  tail -n 1 build-fuzz/logs/fuzz-$$name.log | sed 's/^/   /'; \
	done

clean:
	rm -rf build build-test build-bench build-fuzz build-options
