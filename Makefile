# Zolvin: two commands. `make run` builds and starts zolvin; `make test` builds
# and runs every test, in a normal build and in a checking build (both compiled
# by clang; the checking build with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzzer's instrumentation),
# then the fuzz targets of the checking build for a fixed time shared among them
# (tests/fuzz/run_fuzz.sh), and prints the time of each stage. Both install the
# Debian packages the build needs when they are missing (as root, or via sudo).
# libwmf-bin (wmf2svg) and libuemf-dev read the metafiles the graph tests write back.

PACKAGES := g++ cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev \
            libreadline-dev tmux clang libclang-rt-14-dev liblapack-dev libblas-dev \
            libcairo2-dev fonts-liberation pkg-config libsqlite3-dev sqlite3 libsuitesparse-dev \
            qt6-base-dev xvfb xauth lld poppler-utils libcurl4-openssl-dev python3-pyftpdlib \
            python3-openssl openssl
# Needed by `make bench` alone: numpy for the comparison script bench/numpy_formula.py,
# run with Debian's /usr/bin/python3.
BENCH_PACKAGES := python3-numpy
JOBS ?= $(shell nproc)
# The CTest stages run two tests more than there are processors: a few tests spend most of
# their time waiting (for a child process killed at a moment, a lock another process holds,
# a timer), and with one test a processor those waits leave it idle. On two processors the
# two stages took 91 and 300 s with two tests at a time, 70 and 242 s with four.
CTEST_JOBS ?= $(shell expr $(JOBS) + 2)
BUILD := build/release
ASAN_BUILD := build/sanitize
TSAN_BUILD := build/tsan
# The tests of the worker threads, run by `make tsan` under ThreadSanitizer.
TSAN_TESTS := BaseThread.*:WorkerPool.*
TSAN_GRAPH_TESTS := GraphPaintThread*:GraphSelectionTest*
# The normal build: optimised as the program runs, without debug information,
# which would double the compile time of a clean build. It is compiled by clang,
# as the checking build is: a clean build of the whole tree takes half the
# processor time it takes with g++ 12 (780 s against 1,510 s of summed compile
# and link jobs, on two processors). A tree configured with another compiler is
# removed first (CMake keeps a tree's compiler for good); $(call clang_tree,DIR)
# does so for each tree that clang builds.
CLANG := env CC=clang CXX=clang++
clang_tree = grep -qs 'CMAKE_CXX_COMPILER:[A-Z]*=.*clang' $(1)/CMakeCache.txt || rm -rf $(1)
# Both builds of the test command compile each program's files in batches of
# 16 (CMake's unity build), reading the shared headers once per batch instead
# of once per file: a clean build takes a fraction of the time. A file whose
# file-local names clash with another's is compiled alone (cmake/unity_alone.txt).
UNITY_FLAGS := -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
RELEASE_FLAGS := $(UNITY_FLAGS) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
                 -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
# The checking build: assertions on, line tables for the sanitizers' reports,
# unoptimised but for the library files whose code the tests and the fuzz runs
# spend their time in (cmake/optimised_sources.txt, at -O1): under the
# sanitizers a file compiles in a third of the time at -O0, and the checks find
# as much there. On two processors the build and its tests take about a sixth
# less time than with every file at -O1 (the build a quarter less, the tests a
# quarter more). The CTest of both builds runs each unit-test program once with
# all its tests (a failing test is named in the output; cmake/ZolvinSubsystem.cmake).
CHECK_FLAGS := $(UNITY_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" \
               -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only" -DZOLVIN_OPTIMISED_LEVEL=-O1 \
               -DZOLVIN_SANITIZE=ON -DZOLVIN_FUZZ=ON

# The fuzzing stage: 270 seconds of fuzzing shared among the targets (27 each for ten), the
# whole stage bounded to 120 seconds: on two processors each target gets 24 (tests/fuzz/run_fuzz.sh).
FUZZ_BUDGET := 270
FUZZ_WALL := 120
# Each stage of `make test` is timed (tests/stage_time.sh); the times are printed at its end,
# or when a stage fails.
STAGE_TIMES := build/stage_times.txt
STAGE := tests/stage_time.sh $(STAGE_TIMES)
# The CTest stages keep their tests' working folders in memory (tests/in_memory.sh): the
# database tests sync every store, which on a disk waits for the device.
IN_MEMORY := tests/in_memory.sh

.PHONY: run test build deps bench bench-deps clean tsan

# `make run` builds the program and the libraries it links, no test binary.
run: deps
	@$(call clang_tree,$(BUILD))
	$(CLANG) cmake -S . -B $(BUILD) -G Ninja $(RELEASE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target zolvin
	./$(BUILD)/shell/zolvin

test: deps
	@mkdir -p build && : > $(STAGE_TIMES)
	@$(call clang_tree,$(BUILD))
	$(STAGE) "build release" $(CLANG) cmake -S . -B $(BUILD) -G Ninja $(RELEASE_FLAGS)
	$(STAGE) "build release" cmake --build $(BUILD) -j $(JOBS)
	$(STAGE) "ctest release" $(IN_MEMORY) ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)
	@$(call clang_tree,$(ASAN_BUILD))
	$(STAGE) "build checking" $(CLANG) cmake -S . -B $(ASAN_BUILD) -G Ninja $(CHECK_FLAGS)
	$(STAGE) "build checking" cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(STAGE) "ctest checking" $(IN_MEMORY) env ASAN_OPTIONS=detect_leaks=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(CTEST_JOBS)
	$(STAGE) "fuzz" env FUZZ_BUDGET=$(FUZZ_BUDGET) FUZZ_WALL=$(FUZZ_WALL) FUZZ_BUILD=$(ASAN_BUILD) \
	    tests/fuzz/run_fuzz.sh
	@tests/stage_time.sh $(STAGE_TIMES)

# `make tsan` (not part of `make test`): the worker-thread and graph paint-thread tests in a clang
# build with ThreadSanitizer; any race report fails them.
tsan: deps
	$(CLANG) cmake -S . -B $(TSAN_BUILD) -G Ninja $(UNITY_FLAGS) \
	    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DZOLVIN_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target core_tests graph_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ./$(TSAN_BUILD)/core/core_tests --gtest_filter='$(TSAN_TESTS)'
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ./$(TSAN_BUILD)/graph/graph_tests --gtest_filter='$(TSAN_GRAPH_TESTS)'

build: deps
	@$(call clang_tree,$(BUILD))
	$(CLANG) cmake -S . -B $(BUILD) -G Ninja $(RELEASE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

bench: deps bench-deps
	@$(call clang_tree,build/bench)
	$(CLANG) cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLVIN_BENCH=ON
	cmake --build build/bench -j $(JOBS)

bench-deps:
	@missing=""; for p in $(BENCH_PACKAGES); do \
	    dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	    $$SUDO apt-get update && $$SUDO apt-get install -y $$missing; \
	fi

deps:
	@missing=""; for p in $(PACKAGES); do \
	    dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	    $$SUDO apt-get update && $$SUDO apt-get install -y $$missing; \
	fi

clean:
	rm -rf build
