# The two commands of the README, and the builds behind them.
#   make          build everything into build/ (the desktop program too)
#   make demo     build, then analyse the bundled sample movie
#   make test     build, then run every test
#   make test-sanitize   the tests again, built with ASan and UBSan
#   make valgrind        one analysis of each kind under valgrind's memcheck
#   make goldens  write the golden outputs of tests/data again (review with git diff)
#   make fuzz     build the fuzz targets (clang, libFuzzer) into fuzz/out/
#   make fuzz-campaign   run all of them, FUZZ_TIME seconds each (see fuzz/README.md)
#   make bench-deps      what the timing scripts of bench/ need (hyperfine, mediainfo...)
#   make install  install into PREFIX (default /usr/local), under DESTDIR if given
#   make uninstall       remove what make install put there

BUILD := build
SANITIZE_BUILD := build-sanitize
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

# Debian packages the build and the tests need.
PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
	libcairo2-dev libfreetype-dev libavcodec-dev libavformat-dev libavutil-dev libcli11-dev nlohmann-json3-dev fonts-dejavu-core fonts-droid-fallback poppler-utils ffmpeg \
	libsdl2-dev libx11-dev xvfb xdotool xclip imagemagick \
	man-db groff-base desktop-file-utils python3-dask python3-distributed python3-jsonschema locales

# What the fuzz targets need besides.
FUZZ_PACKAGES := clang libclang-rt-14-dev

# What the timing scripts of bench/ need (speed_goals.sh, compare_cli.sh); not the tests.
BENCH_PACKAGES := hyperfine mediainfo python3 time

.PHONY: all build demo test test-sanitize goldens fuzz fuzz-campaign deps fuzz-deps bench-deps clean install uninstall

all: build

deps fuzz-deps bench-deps:
	@missing=""; \
	for p in $(if $(filter fuzz-deps,$@),$(FUZZ_PACKAGES),$(if $(filter bench-deps,$@),$(BENCH_PACKAGES),$(PACKAGES))); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		if [ "$$(id -u)" = 0 ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
		elif command -v sudo >/dev/null 2>&1; then sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
		else echo "Missing packages. Run as root: apt-get install -y$$missing"; exit 1; fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# --force: the demo's graph from an earlier run is its own to replace.
demo: build
	$(BUILD)/bin/movie-analysis tests/data/sample.avi --graph $(BUILD)/sample-graph.png --force
	@echo "The sample's data-rate graph is in $(BUILD)/sample-graph.png"

# ctest names the tests it skipped; the reasons they gave are in its log.
SKIP_REASONS = awk '/: Skipped$$/ { getline reason } /^\[  SKIPPED \] / && reason != "" { \
	sub(/^\[  SKIPPED \] /, ""); sub(/ \(.*$$/, ""); print "  " $$0 ": " reason; reason = "" } \
	/^skipped: / { print "  " $$0 }' $(1)/Testing/Temporary/LastTest.log 2>/dev/null | sort -u | \
	{ out=$$(cat); [ -z "$$out" ] || printf 'Skipped, and why (README.md, "Tests that are skipped"):\n%s\n' "$$out"; }

test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) || status=$$?; \
	$(call SKIP_REASONS,$(BUILD)); exit $$status

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@status=0; ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) || status=$$?; \
	$(call SKIP_REASONS,$(SANITIZE_BUILD)); exit $$status

goldens: build
	tests/data/regenerate_goldens.sh $(BUILD)/bin/movie-analysis

fuzz: build fuzz-deps
	fuzz/build.sh

fuzz-campaign: fuzz
	fuzz/run_campaign.sh

# One end-to-end run of each kind under valgrind's memcheck (not part of test).
.PHONY: valgrind
valgrind: build
	@command -v valgrind >/dev/null 2>&1 || $(MAKE) deps PACKAGES=valgrind
	tests/valgrind.sh $(BUILD)

# The programs, their private libraries and plug-in, the manual pages, the
# desktop entry and its icon, and the bash completion (dist/CMakeLists.txt).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# What install would put there is found by installing into a scratch folder,
# so that nothing but those files is removed, whatever install_manifest.txt
# a later install wrote.
uninstall:
	@test -f $(BUILD)/cmake_install.cmake || { echo "Nothing to uninstall: $(BUILD)/ is not configured"; exit 1; }
	@scratch=$$(mktemp -d) && trap 'rm -rf "$$scratch"' EXIT && \
	DESTDIR="$$scratch" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null && \
	(cd "$$scratch" && find . ! -type d) | while read -r f; do \
		f="$(DESTDIR)/$${f#./}"; if [ -e "$$f" ] || [ -L "$$f" ]; then echo "-- Removing: $$f"; rm -f "$$f"; fi; \
	done; \
	rmdir "$(DESTDIR)$(PREFIX)/lib/movie-analysis" 2>/dev/null; true

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
