#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer, outside the main build, into
# fuzz/out/. Also builds the seed generator. See README.md.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/out"
mkdir -p "$out"

CXX=${CXX:-clang++}
flags="-std=c++20 -g -O1 -I$root -fno-omit-frame-pointer"
sanitize="-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"

# The reader and the whole of the platform and the host under it: the host's
# files call into each other, so picking single ones breaks as the host grows.
sources="$root/movie/read_movie.cpp $root/movie/index_stats.cpp $(ls "$root"/host/*.cpp "$root"/platform/*.cpp)"
libs="$(pkg-config --cflags --libs cairo cairo-ft freetype2) -ldl"

# shellcheck disable=SC2086
$CXX $flags $sanitize -o "$out/read_movie_fuzzer" "$root/fuzz/read_movie_fuzzer.cpp" $sources $libs
# shellcheck disable=SC2086
$CXX $flags -o "$out/make_read_movie_seeds" "$root/fuzz/make_seeds.cpp" "$root/tests/support/avi_writer.cpp"

echo "built $out/read_movie_fuzzer and $out/make_read_movie_seeds"

# The whole analysis: reader, report, series and graph, over the platform's
# window system and GDI. It loads the built plug-in module for its strings, so
# run `make` first and start it from the top folder (or set FUZZ_PLUGIN).
plugin_sources="$(ls "$root"/movie/*.cpp "$root"/report/*.cpp "$root"/graph/*.cpp "$root"/print/*.cpp) $(ls "$root"/plugin/*.cpp | grep -v '/module.cpp$')"
plugin_sources="$plugin_sources $root/plugin/module.cpp"
all_libs="$(pkg-config --cflags --libs cairo cairo-ft freetype2) -ldl"
# shellcheck disable=SC2086
$CXX $flags $sanitize -o "$out/analysis_fuzzer" "$root/fuzz/analysis_fuzzer.cpp" $plugin_sources \
    $(ls "$root"/host/*.cpp "$root"/platform/*.cpp) $all_libs
echo "built $out/analysis_fuzzer"
