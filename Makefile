# Keyfarer: every set-up step in two commands, `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

# Debian 12 packages the build, the tests, the benchmarks and the pictures need.
PACKAGES := cmake ninja-build g++ pkg-config python3 \
    libgtest-dev libgmock-dev libbenchmark-dev \
    qt6-base-dev libgl-dev zlib1g-dev libicu-dev libsodium-dev minisign libcsv-dev \
    python3-nacl dbview curl xdg-utils shared-mime-info file chromium firefox-esr \
    python3-websocket fonts-liberation fonts-dejavu-core \
    clang libclang-rt-14-dev clang-format \
    xvfb xauth openbox
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

BUILD_TEST := build/test
BUILD_RELEASE := build/release
BUILD_BENCH := build/bench
BUILD_FUZZ := build/fuzz
BUILD_RELEASE_CHECK := build/release-check

.PHONY: deps run test release-check bench fuzz clean release format format-check

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing: $$missing"; \
	    $(SUDO) apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing >/dev/null; \
	fi

# The test build treats every warning as an error; it is configured again when this file
# changes.
$(BUILD_TEST)/build.ninja: Makefile | deps
	@cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKF_SANITIZE=ON -DKF_WERROR=ON >/dev/null

$(BUILD_RELEASE)/build.ninja: | deps
	@cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKF_TESTS=OFF >/dev/null

test: deps format-check $(BUILD_TEST)/build.ninja
	@cmake --build $(BUILD_TEST) -j $(JOBS)
	@ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

# What the release build ships, compiled as CI ships it: the Release configuration with the
# tests and the benchmarks, every warning an error. Compile only: the tests are listed when
# ctest runs, not after each link.
release-check: deps
	@cmake -S . -B $(BUILD_RELEASE_CHECK) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKF_BENCH=ON \
	    -DKF_WERROR=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
	@cmake --build $(BUILD_RELEASE_CHECK) -j $(JOBS)

# Every C++ file of the tree in the style of .clang-format: `make format` rewrites them,
# `make format-check` (part of `make test`) names every one that differs and fails.
SOURCES = $(shell find app archive bench common fuzz http login platform seal setup table tests tools widgets \
    -name '*.cpp' -o -name '*.h')
format: deps
	@clang-format -i $(SOURCES)
format-check: deps
	@clang-format --dry-run --Werror $(SOURCES)

release: deps $(BUILD_RELEASE)/build.ninja
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

# The program folder holds keyfarer.exe, data.idx, help.hlp, the icon keyfarer.png and the
# scripts.
run: release
	@$(BUILD_RELEASE)/program/keyfarer.exe

bench: deps
	@cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKF_TESTS=OFF -DKF_BENCH=ON >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bin/bench_*; do [ -x "$$b" ] && { echo "== $$(basename $$b)"; "$$b"; }; done; true

# Builds every fuzz target and runs each for FUZZ_SECONDS on its corpus.
FUZZ_SECONDS ?= 10
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKF_TESTS=OFF -DKF_FUZZ=ON -DKF_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_smoke

# A distribution folder from the release build, ready to run setup.exe from. Setup removes
# its payload from this folder when it ends, so make it again for another install.
DIST := build/dist
.PHONY: dist
dist: release
	@prog=$(BUILD_RELEASE)/program; \
	if [ ! -x $$prog/keyfarer.exe ]; then \
	    echo "dist: $$prog/keyfarer.exe is missing: the program is not built." >&2; exit 1; \
	fi; \
	rm -rf $(DIST) && mkdir -p $(DIST) && \
	cp $(BUILD_RELEASE)/bin/setup.exe $(BUILD_RELEASE)/bin/uninst.exe $$prog/keyfarer.exe $(DIST)/ && \
	for f in data.idx help.hlp keyfarer.png loginhost.exe keyfarer.crx keyfarer.xpi; do \
	    if [ -e $$prog/$$f ]; then cp $$prog/$$f $(DIST)/; else echo "dist: $$prog/$$f is missing" >&2; fi; \
	done; \
	for f in $$prog/*.sub; do if [ -e "$$f" ]; then cp "$$f" $(DIST)/; fi; done; \
	echo "Distribution folder: $(DIST)"

clean:
	rm -rf build

# The program in a folder of its own with a demo account, beside the local demo service that
# the account's script logs into, and Chromium with the Keyfarer extension as its browser: the
# extension logs into the service's own token-protected login page.
DEMO := build/demo
.PHONY: demo screenshots
demo: release
	@rm -rf $(DEMO) && cp -r $(BUILD_RELEASE)/program $(DEMO)
	@$(BUILD_RELEASE)/bin/kfdemoaccount $(DEMO)
	@tools/demo-service/run_demo.sh $(DEMO) extension

# Pictures of the main window, the welcome panel, the password dialog, the account editor
# and the setup dialog for the README, taken on a private X server under the openbox window
# manager, so that they show real title bars.
screenshots: release
	@tools/screenshots/with-window-manager.sh $(BUILD_RELEASE)/bin/kfscreenshots docs
	@tools/screenshots/with-window-manager.sh $(BUILD_RELEASE)/bin/kfsetupscreenshot docs
