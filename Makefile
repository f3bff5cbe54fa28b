# Front door. Everything real lives in CMake; this only strings the steps together.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(CI),true)
CMAKE_FLAGS += -DCORVILEN_WERROR=ON
endif

.PHONY: deps configure build run test bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DCORVILEN_BUILD_BENCH=ON

build: configure
	@cmake --build $(BUILD)

run: build
	@cp examples/demo.ssa $(BUILD)/demo.ssa
	@$(BUILD)/corvilen $(BUILD)/demo.ssa

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure

bench: build
	@$(BUILD)/bench/corvilen_bench

clean:
	@rm -rf $(BUILD)
