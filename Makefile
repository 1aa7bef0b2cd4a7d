# The two commands of the README; everything else is CMake.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo test fuzz build clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

demo: build
	@mkdir -p build/demo
	@for f in examples/*.mf; do \
	  out=$${f%.mf}.scodl; png=build/demo/$$(basename $${f%.mf}).png; \
	  ./build/scodl convert -q "$$f" -o "$$out" || exit 1; \
	  ./build/scodl render "$$out" -o "$$png" || exit 1; \
	  echo "$$f -> $$out -> $$png"; \
	done

test:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSCODL_SANITIZE=ON -DSCODL_BENCH=OFF
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (default 60), clang only.
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCODL_FUZZ=ON \
	  -DSCODL_TESTS=OFF -DSCODL_BENCH=OFF -DSCODL_TOOLS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_convert fuzz_lexer fuzz_scodl_reader
	@for t in build-fuzz/fuzz_*; do \
	  name=$${t#build-fuzz/fuzz_}; mkdir -p build-fuzz/corpus-$$name build-fuzz/artifacts; \
	  echo "== $$name"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=build-fuzz/artifacts/ \
	    build-fuzz/corpus-$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf build build-test build-fuzz
