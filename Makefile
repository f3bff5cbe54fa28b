# Front door. Everything real lives in CMake; this only strings the steps together.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(CI),true)
CMAKE_FLAGS += -DCORVILEN_WERROR=ON
endif

.PHONY: deps configure build run test bench package clean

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

clean:
	@rm -rf $(BUILD)
