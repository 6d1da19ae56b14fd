# The two commands a newcomer needs: `make demo` and `make test`. Both install what is missing.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
DLL := build/mingw32/bin/Quorvantis_vis2.dll

.PHONY: all setup build native mingw32 demo test clean

all: build

setup:
	@scripts/setup.sh

native: setup
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

mingw32: setup
	@cmake --preset mingw32 >/dev/null
	@cmake --build --preset mingw32 -j $(JOBS)

build: native mingw32

demo: build
	@echo "Built: $(DLL)"

# The Wine session that the Windows tests share is ended afterwards, also when a test fails.
test: build
	@rc=0; \
	ctest --preset native -j $(JOBS) || rc=1; \
	ctest --preset mingw32 -j $(JOBS) || rc=1; \
	scripts/wine-run --stop; \
	exit $$rc

clean:
	rm -rf build
