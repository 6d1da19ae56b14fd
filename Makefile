# The two commands a newcomer needs: `make demo` and `make test`. Both install what is missing.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
DLL := build/mingw32/bin/Quorvantis_vis2.dll

.PHONY: all setup setup-demo build native mingw32 native-asan fuzz-build dist demo test fuzz bench clean

all: build

# The packages of the tests and everything else; the demo's alone.
setup:
	@scripts/setup.sh test

setup-demo:
	@scripts/setup.sh demo

# With the tests, also where `make demo` configured the tree without them.
native: setup
	@cmake --preset native -DQUORVANTIS_TESTS=ON >/dev/null
	@cmake --build --preset native -j $(JOBS)

mingw32: setup
	@cmake --preset mingw32 -DQUORVANTIS_TESTS=ON >/dev/null
	@cmake --build --preset mingw32 -j $(JOBS)

native-asan: setup
	@cmake --preset native-asan >/dev/null
	@cmake --build --preset native-asan -j $(JOBS)

fuzz-build: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

build: native mingw32

# What users download, made by the mingw32 build: build/dist/Quorvantis_vis2-<version>-setup.exe
# and build/dist/Quorvantis_vis2-<version>.zip.
dist: mingw32
	@ls -l build/dist/

# The installer puts the plug-in, silently, into a player's folder of the demo's own under build/;
# vishost plays the built-in signal (or WAV=file.wav) into it from there, started as the player's
# settings say (--player); bandmon shows the bands, and bandview's window is pictured meanwhile
# (build/demo/bandview.png).
# WAV is taken as typed: relative to where make was started (make's PWD, which -C keeps),
# spaces and any letters included; it reaches the script through the environment, unsplit.
# It builds what it needs itself, quietly, and no test; it installs only the packages it uses.
# VERBOSE=1 adds vishost's whole report at the end (the render statistics).
demo: export QUORVANTIS_CALLER_DIR := $(or $(PWD),$(CURDIR))
demo: export QUORVANTIS_JOBS := $(JOBS)
demo: setup-demo
	@scripts/demo.sh $(if $(VERBOSE),--verbose) "$$WAV"

# Seconds each fuzz target runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_TEST_SECONDS ?= 12
FUZZ_SECONDS ?= 300

# Every preset's tests and a brief fuzz run, then a summary; the Wine session that the
# Windows tests share is ended afterwards, also when a test fails.
test: build native-asan fuzz-build
	@scripts/run-tests.sh $(JOBS) $(FUZZ_TEST_SECONDS)

fuzz: fuzz-build
	@fuzz/run.sh $(FUZZ_SECONDS)

# The render path's figures in one run: native, callgrind, and Render through the DLL under
# Wine, on one CPU (BENCH_CPU, the last by default). Reports only; not part of `make test`.
bench: build
	@bench/run.sh

clean:
	rm -rf build
