# The commands of the README: `make run`, `make test` and `make bench`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build build-program run test bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build-program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target Quillbrook Lanternglass

run: build-program
	@scripts/run-program $(BUILD_DIR)/bin/Quillbrook

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Benchmarks are not tests: they take minutes and assert nothing.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench

clean:
	rm -rf $(BUILD_DIR)
