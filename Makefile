# Thin wrapper over CMake: `make play`, `make test`, `make bench`.
JOBS ?= $(shell nproc)

.PHONY: all deps build play test bench clean

all: build

deps:
	@bash scripts/deps.sh test

build:
	@bash scripts/deps.sh play
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

play: build
	cd build/game && ../quill-dr LOCAL

test:
	@bash scripts/deps.sh test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@bash scripts/deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF -DQUILL_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	cd build-bench && ./quill_bench

clean:
	rm -rf build build-test build-bench
