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

# What the movie reader needs of the platform and the host, and the reader.
sources="
    $root/platform/file.cpp
    $root/platform/mmio.cpp
    $root/host/memory.cpp
    $root/host/movies.cpp
    $root/host/files.cpp
    $root/movie/read_movie.cpp
    $root/movie/index_stats.cpp
"

# shellcheck disable=SC2086
$CXX $flags $sanitize -o "$out/read_movie_fuzzer" "$root/fuzz/read_movie_fuzzer.cpp" $sources
# shellcheck disable=SC2086
$CXX $flags -o "$out/make_read_movie_seeds" "$root/fuzz/make_seeds.cpp" "$root/tests/support/avi_writer.cpp"

echo "built $out/read_movie_fuzzer and $out/make_read_movie_seeds"
