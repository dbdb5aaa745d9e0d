# Thin front for CMake. `make run` and `make test` install what is missing first.
BUILD      ?= build
JOBS       ?= 2
BUILD_TYPE ?= RelWithDebInfo

# Debian 12 packages. RUN_PACKAGES build and start the game, all `make run` waits for; the
# rest are for the tests, benchmarks and the package (Xvfb and openbox: the play window under a
# window manager in tests/screens; iproute2: machines in network namespaces in tests/netns).
RUN_PACKAGES  := cmake make g++ qt6-base-dev libgl-dev libsdl2-dev libsdl2-mixer-dev libenet-dev
TEST_PACKAGES := qt6-qpa-plugins libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation \
                 dpkg-dev file desktop-file-utils appstream lintian xvfb openbox x11-utils ccache \
                 iproute2
PACKAGES      := $(RUN_PACKAGES) $(TEST_PACKAGES)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Rebuilds reuse earlier compiles through ccache where it is installed. Paths are taken relative
# to the checkout, so two clones of the project share one cache.
CCACHE := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Lets ccache keep the compiles that read the precompiled Qt headers.
export CCACHE_SLOPPINESS := pch_defines,time_macros

.PHONY: all install-missing deps deps-run configure configure-run build run test package sanitize fuzz clean

all: build

# Installs whichever of $(WANT) are missing. The run set skips recommended packages: the game
# builds without them, and they are a fifth of its download and 80 more packages to unpack.
WANT ?= $(PACKAGES)
APT_FLAGS ?=
install-missing:
	@missing=""; \
	for p in $(WANT); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $(APT_FLAGS) $$missing; \
	fi

deps-run:
	@$(MAKE) --no-print-directory install-missing WANT="$(RUN_PACKAGES)" APT_FLAGS=--no-install-recommends

deps: deps-run
	@$(MAKE) --no-print-directory install-missing WANT="$(TEST_PACKAGES)"

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVORTELLE_BUILD_TESTS=ON \
	      -DVORTELLE_BUILD_BENCH=ON $(CCACHE)

# A first `make run` leaves the tests and benchmarks out (their packages may not be there yet);
# a tree configured before keeps what it has.
configure-run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CCACHE) \
	      $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DVORTELLE_BUILD_TESTS=OFF -DVORTELLE_BUILD_BENCH=OFF)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only what the game needs: the tests, benchmarks and tools wait for `make test` or `make build`.
run: configure-run
	cmake --build $(BUILD) -j$(JOBS) --target vortelle
	./$(BUILD)/vortelle

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The Debian package $(BUILD)/vortelle_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

# The whole suite and a 2,000-round soak with AddressSanitizer and UndefinedBehaviorSanitizer.
# This build compiles every source on its own (no unity batches), so CI sees a source that
# leans on the includes of the one before it in a batch.
sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTELLE_SANITIZE=ON \
	      -DVORTELLE_BUILD_BENCH=OFF -DVORTELLE_UNITY=OFF $(CCACHE)
	cmake --build build-sanitize -j$(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --output-on-failure -j$(JOBS)
	tools/soak.sh build-sanitize/vortelle-sim 5

# libFuzzer targets, built with clang; FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 600
fuzz: deps
	@command -v clang++-14 >/dev/null || DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq clang-14 libclang-rt-14-dev
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVORTELLE_FUZZ=ON -DVORTELLE_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
	  -DVORTELLE_BUILD_TESTS=OFF -DVORTELLE_BUILD_BENCH=OFF
	cmake --build build-fuzz -j$(JOBS) --target fuzzers
	tools/fuzz.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
