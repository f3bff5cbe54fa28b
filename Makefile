# Front door. Everything real lives in CMake; this only strings the steps together.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(CI),true)
CMAKE_FLAGS += -DCORVILEN_WERROR=ON
endif

.PHONY: deps configure build run test bench package check-sanitize check-thread fuzz format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DCORVILEN_BUILD_BENCH=ON

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program: no test or benchmark is compiled before the window shows.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target corvilen
	@cp examples/demo.ssa $(BUILD)/demo.ssa
	@$(BUILD)/corvilen $(BUILD)/demo.ssa

# The program and the test programs, then every test headless.
test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target test_programs
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target corvilen_bench
	@$(BUILD)/bench/corvilen_bench

# A .deb of the program, its launcher, icon, file type and metainfo.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target corvilen
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

# The whole test suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build of its own; any report fails. The
# fuzz targets are built in the same folder with the same flags (clang, the
# fuzzer's coverage everywhere), so that the libraries compile once for both.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS = -DCMAKE_CXX_COMPILER=clang++ -DCORVILEN_SANITIZE=ON -DCORVILEN_BUILD_FUZZ=ON
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

check-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja $(CMAKE_FLAGS) $(SANITIZE_FLAGS)
	@cmake --build $(SANITIZE_BUILD) --target test_programs
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

# The tests of the threads beside the window (sound, pictures, opening, key
# frames, peaks, spectrogram, long work) under ThreadSanitizer, in a build of
# its own that compiles only their programs; any report fails. The
# suppressions cover system libraries' own reports only.
THREAD_BUILD ?= build-thread
# Qt, GLib and FFmpeg are not built with the sanitizer: what they do inside is
# not watched (ignore_noninstrumented_modules), the program's own code is.
THREAD_ENV = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 \
	suppressions=$(CURDIR)/tests/thread/tsan.supp"

check-thread: deps
	@cmake -S . -B $(THREAD_BUILD) -G Ninja $(CMAKE_FLAGS) -DCORVILEN_THREAD_SANITIZE=ON
	@cmake --build $(THREAD_BUILD) --target thread_test_programs
	@cd $(THREAD_BUILD) && $(THREAD_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 -L thread

# Every libFuzzer target (clang), each from its seed corpus in tests/fuzz/corpus/<target>
# when there is one. FUZZ_SECONDS is shared between the targets. New inputs go
# to the build folder; the corpora in the repository stay as they are.
FUZZ_BUILD ?= $(SANITIZE_BUILD)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(notdir $(basename $(wildcard tests/fuzz/*Fuzz.cpp)))
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja $(CMAKE_FLAGS) $(SANITIZE_FLAGS)
	@cmake --build $(FUZZ_BUILD) --target fuzz_targets
	@n=$(words $(FUZZ_TARGETS)); each=$$(( $(FUZZ_SECONDS) / n )); [ $$each -gt 0 ] || each=1; \
	for t in $(FUZZ_TARGETS); do \
		echo "== fuzz $$t for $$each s"; \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
		seeds=""; [ -d tests/fuzz/corpus/$$t ] && seeds=tests/fuzz/corpus/$$t; \
		$(SANITIZER_ENV) $(FUZZ_BUILD)/tests/fuzz/$$t -max_total_time=$$each \
			-max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
			$(FUZZ_BUILD)/corpus/$$t $$seeds || exit 1; \
	done

# Every source as clang-format would write it.
format-check:
	@git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(FUZZ_BUILD) build-fuzz
