# The two set-up commands of the README: `make demo` and `make test`; and
# `make install` (PREFIX, DESTDIR) and `make package` (a Debian package).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps build test demo bench sanitize fuzz clean install package

all: build

deps:
	./scripts/install-deps

# Ninja when it is there (it starts the next compile sooner and rebuilds
# less), Make otherwise; a build folder keeps the generator it was made with.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja)) $(2)

# The programs, their manual pages and completions: what demo, install and
# package need. The tests are built only by "make test".
PROGRAMS = qz qzd qz_docs_files

build: deps
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j$(JOBS) --target $(PROGRAMS)

# Builds everything and runs every test through CTest.
test: deps
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Installs what the build made: the programs, manual pages, completions and
# the qzd service. Builds first only when nothing is built yet, so that
# "make" as yourself and then "sudo make install" leaves the build folder
# yours.
install:
	@[ -f $(BUILD)/qz ] || $(MAKE) build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package qz_<version>_<arch>.deb, in the build folder.
package: build
	cd $(BUILD) && cpack -G DEB

# Runs the main job against a local server.
demo: build
	./scripts/demo $(BUILD)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	$(call configure,build-sanitize,-DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON)
	cmake --build build-sanitize -j$(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j$(JOBS)

bench:
	./scripts/install-deps --bench
	$(call configure,build-bench,-DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_BENCH=ON)
	cmake --build build-bench -j$(JOBS)
	./scripts/bench build-bench

# Every fuzz target under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for FUZZ_SECONDS each, starting from its seed
# corpus (fuzz/corpus). What the fuzzers find and the inputs they grow stay
# in build-fuzz/fuzz-out. "make test" runs each target over its seeds only.
FUZZ_SECONDS ?= 60
fuzz:
	./scripts/install-deps --fuzz
	$(call configure,build-fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 -DQZ_FUZZ=ON -DQZ_BUILD_TESTS=OFF)
	cmake --build build-fuzz -j$(JOBS) --target fuzz_targets
	./scripts/fuzz build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz
