# The two set-up commands of the README: `make demo` and `make test`; and
# `make install` (PREFIX, DESTDIR) and `make package` (a Debian package).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps build test demo bench sanitize clean install package

all: build

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

# Builds everything and runs every test through CTest.
test: build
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
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON
	cmake --build build-sanitize -j$(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j$(JOBS)

bench:
	./scripts/install-deps --bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	./scripts/bench build-bench

clean:
	rm -rf $(BUILD) build-sanitize build-bench
