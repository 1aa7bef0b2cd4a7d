# The two commands of the README; everything else is CMake.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo test build clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

demo: build
	@for f in examples/*.mf; do \
	  ./build/scodl convert -q "$$f" && echo "converted $$f -> $${f%.mf}.scodl"; \
	done

test:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DSCODL_SANITIZE=ON -DSCODL_BENCH=OFF
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-test
