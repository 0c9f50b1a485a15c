# Thin wrapper over CMake: `make play`, `make test`, `make bench`, `make dist`, `make install`,
# `make fuzz`, `make kill-test`.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 30
KILL_SESSIONS ?= 200
KILL_NODES ?= 8
FUZZ_TARGETS := drop_file config key_decoder telnet console_ansi records text_library

.PHONY: all deps build play test kill-test bench fuzz dist release-build install clean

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

# The door killed with SIGKILL at random moments of KILL_SESSIONS sessions on KILL_NODES nodes,
# then every file checked; KILL_SEED=n runs the plan of an earlier run again.
kill-test:
	@bash scripts/deps.sh test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS) --target program_tests
	cd build-test && KILL_SESSIONS=$(KILL_SESSIONS) KILL_NODES=$(KILL_NODES) \
		./program_tests --gtest_filter='ProgramKill.*'

bench:
	@bash scripts/deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF -DQUILL_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	cd build-bench && ./quill_bench

# The release archive dist/quill-dr-<version>-linux-<arch>.tar.gz: a static door that runs on any
# Linux of its architecture, whatever its C library, in a ready game directory.
dist: release-build
	cmake --build build-dist -j $(JOBS) --target dist

release-build:
	@bash scripts/deps.sh play
	cmake -S . -B build-dist -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF -DQUILL_STATIC=ON >/dev/null
	cmake --build build-dist -j $(JOBS) --target game_dir

# The same folder as the archive's, at $(DESTDIR)$(PREFIX)/lib/quill-dr/.
install: release-build
	DESTDIR="$(DESTDIR)" bash scripts/release.sh install "$(PREFIX)" \
		--binary build-dist/quill-dr --game-dir build-dist/game --require-static

# Each libFuzzer target for FUZZ_SECONDS from its seed corpus; what it finds goes to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/.
fuzz:
	@bash scripts/deps.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_FUZZ=ON -DQUILL_TESTS=OFF \
		-DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	set -e; for t in $(FUZZ_TARGETS); do \
		mkdir -p build-fuzz/corpus/$$t; \
		echo "== $$t ($(FUZZ_SECONDS) s)"; \
		build-fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=build-fuzz/$${t}- build-fuzz/corpus/$$t fuzz/corpus/$$t; \
	done

clean:
	rm -rf build build-test build-bench build-fuzz build-dist dist
