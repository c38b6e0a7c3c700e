# The two commands of the README:
#   make run    set up, build and start the game
#   make test   set up, build (release and sanitizer builds) and run every test
# Reliability runs:
#   make fuzz      every fuzz target with libFuzzer for FUZZ_SECONDS each (clang)
#   make trials    TRIALS crash trials of the profile store (kills during writes)
#   make soak      the game in a window under a virtual display for SOAK_MINUTES,
#                  resident memory sampled, growth after warm-up reported
#   make crowd     the headless game with 600 blobs and 10 000 food items,
#                  CROWD_RUNS runs: each run's frame-cost median, 99th
#                  percentile and maximum (tools/crowd.py --help for more)
#   make replays   records tests/replays/ anew after a deliberate change of the
#                  game's behaviour (commit them with the change)
# Set-up installs the Debian packages of deps/debian.txt that are missing.

SHELL := /bin/bash
JOBS  ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
SUDO  := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
ARGS  ?=

FUZZ_SECONDS ?= 60
TRIALS ?= 1000
SOAK_MINUTES ?= 60
CROWD_RUNS ?= 3

.PHONY: run test deps build build-asan clean bench fuzz trials soak replays install crowd

deps:
	@missing=$$(grep -v '^\s*#' deps/debian.txt | grep -v '^\s*$$' | while read -r p; do \
	    dpkg-query -W -f='$${Status}\n' "$$p" 2>/dev/null | grep -q 'install ok installed' || echo "$$p"; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing missing packages:" $$missing; \
	    $(SUDO) apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset release -DORBIVORE_WERROR=$(WERROR) >/dev/null
	cmake --build --preset release -j $(JOBS)

build-asan: deps
	cmake --preset asan -DORBIVORE_WERROR=$(WERROR) >/dev/null
	cmake --build --preset asan -j $(JOBS)

run: build
	./build/release/orbivore $(ARGS)

# Window tests need a display: the whole run goes under a virtual one.
test: build build-asan
	xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset release -j $(JOBS)
	xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset asan -j $(JOBS)

# Installs the game, its data, the desktop entry and the icon under PREFIX
# (default /usr/local, which needs root: `sudo make install`, or
# `make install PREFIX=~/.local`).
PREFIX ?= /usr/local
install: build
	cmake --install build/release --prefix "$(PREFIX)"

bench: build
	for b in build/release/bench/bench_*; do "$$b"; done

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target $(patsubst fuzz/fuzz_%.cpp,fuzz_%,$(wildcard fuzz/fuzz_*.cpp))
	tools/fuzz.sh build/fuzz $(FUZZ_SECONDS)

trials: build
	./build/release/tools/profile_trials --trials $(TRIALS)

replays: build
	tools/record_replays.sh build/release/orbivore

crowd: build
	tools/crowd.py --binary build/release/orbivore --runs $(CROWD_RUNS)

soak: build
	tools/soak.py --binary build/release/orbivore --minutes $(SOAK_MINUTES)

clean:
	rm -rf build
