# The commands of the README: `make run`, `make test` and `make bench`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build build-program run test bench soak install clean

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

# The program in a folder of the user's, the one the updater replaces as a whole; the marker
# file tells the updater that this folder is such an install.
PREFIX ?= $(HOME)/.local/opt/quillbrook
BIN_LINK ?= $(HOME)/.local/bin/quillbrook
install: build-program
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX) >/dev/null
	@echo 'Quillbrook installed here; the updater replaces this folder as a whole.' > $(PREFIX)/.quillbrook-install
	@mkdir -p $(dir $(BIN_LINK)) && ln -sfn $(PREFIX)/bin/Quillbrook $(BIN_LINK)
	@echo "Installed in $(PREFIX); $(BIN_LINK) starts it."

# Benchmarks are not tests: they take minutes and assert nothing.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bench

# Not part of `make test`: the program built with sanitizers (in build-asan and build-tsan) and
# driven in two headless sessions side by side, half an hour with AddressSanitizer and a quarter
# with ThreadSanitizer. `make test` runs the short form.
soak: configure
	@BUILD_DIR=$(BUILD_DIR) tests/soak/run-soak

clean:
	rm -rf $(BUILD_DIR)
