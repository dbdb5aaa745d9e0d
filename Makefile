# Thin front for CMake. `make run` and `make test` install what is missing first.
BUILD      ?= build
JOBS       ?= 2
BUILD_TYPE ?= RelWithDebInfo

# Debian 12 packages the build, the tests and the game need (Xvfb and openbox: the play window
# under a window manager in tests/screens; iproute2: machines in network namespaces in tests/netns).
PACKAGES := cmake make g++ qt6-base-dev qt6-qpa-plugins libgl-dev libgtest-dev libgmock-dev \
            libbenchmark-dev fonts-liberation libsdl2-dev libsdl2-mixer-dev libenet-dev \
            dpkg-dev file desktop-file-utils appstream lintian xvfb openbox x11-utils ccache \
            iproute2

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Rebuilds reuse earlier compiles through ccache where it is installed. Paths are taken relative
# to the checkout, so two clones of the project share one cache.
CCACHE := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test package sanitize fuzz clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CCACHE)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only what the game needs: the tests, benchmarks and tools wait for `make test` or `make build`.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target vortelle
	./$(BUILD)/vortelle

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The Debian package $(BUILD)/vortelle_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

# The whole suite and a 2,000-round soak with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTELLE_SANITIZE=ON \
	      -DVORTELLE_BUILD_BENCH=OFF $(CCACHE)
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
