# The two commands of the README, and the builds behind them.
#   make          build everything into build/ (the desktop program too)
#   make demo     build, then analyse the bundled sample movie
#   make test     build, then run every test
#   make test-sanitize   the tests again, built with ASan and UBSan
#   make valgrind        one analysis of each kind under valgrind's memcheck
#   make fuzz     build the fuzz targets (clang, libFuzzer) into fuzz/out/
#   make fuzz-campaign   run all of them, FUZZ_TIME seconds each (see fuzz/README.md)

BUILD := build
SANITIZE_BUILD := build-sanitize
JOBS ?= $(shell nproc)

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
	libcairo2-dev libfreetype-dev libavcodec-dev libavformat-dev libavutil-dev libcli11-dev nlohmann-json3-dev fonts-dejavu-core poppler-utils ffmpeg \
	libsdl2-dev libx11-dev xvfb xdotool xclip imagemagick python3-jsonschema

# What the fuzz targets need besides.
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all build demo test test-sanitize fuzz fuzz-campaign deps fuzz-deps clean

all: build

deps fuzz-deps:
	@missing=""; \
	for p in $(if $(filter fuzz-deps,$@),$(FUZZ_PACKAGES),$(PACKAGES)); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
		elif command -v sudo >/dev/null 2>&1; then sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
		else echo "Missing packages. Run as root: apt-get install -y$$missing"; exit 1; fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/bin/movie-analysis tests/data/sample.avi --graph $(BUILD)/sample-graph.png
	@echo "The sample's data-rate graph is in $(BUILD)/sample-graph.png"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

fuzz: build fuzz-deps
	fuzz/build.sh

fuzz-campaign: fuzz
	fuzz/run_campaign.sh

# One end-to-end run of each kind under valgrind's memcheck (not part of test).
.PHONY: valgrind
valgrind: build
	@command -v valgrind >/dev/null 2>&1 || $(MAKE) deps PACKAGES=valgrind
	tests/valgrind.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
