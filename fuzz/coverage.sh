#!/bin/sh
# How much of the code a campaign's corpora reach: builds the three targets
# again with clang's source coverage instead of the sanitizers, runs each once
# over its corpus (fuzz/out/campaign/<target>/corpus, or the committed seeds
# when there is no campaign), and prints the region, line and branch coverage
# of the plug-in's files that target is for. Build the project first (make):
# two targets load its module.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/out/coverage"
mkdir -p "$out"
CXX=${CXX:-clang++}
flags="-std=c++20 -O1 -I$root $(pkg-config --cflags cairo cairo-ft freetype2) -fprofile-instr-generate -fcoverage-mapping"
libs="$(pkg-config --libs cairo cairo-ft freetype2) -ldl"
sources="$(find "$root"/platform "$root"/host "$root"/plugin \
    -name '*.cpp' -not -path "$root/platform/tools/*" | sort)"
export FUZZ_PLUGIN="$root/build/bin/analysis.zlx"

# -rdynamic, as in build.sh: the module binds its imports to the target's copy
# of the host and the platform.
for target in read_movie analysis graph; do
    # shellcheck disable=SC2086
    $CXX $flags -fsanitize=fuzzer -rdynamic -o "$out/${target}_fuzzer" "$root/fuzz/${target}_fuzzer.cpp" $sources $libs &
done
wait

for target in read_movie analysis graph; do
    corpus="$root/fuzz/out/campaign/$target/corpus"
    [ -d "$corpus" ] || corpus="$root/fuzz/corpus/$target"
    LLVM_PROFILE_FILE="$out/$target.profraw" "$out/${target}_fuzzer" -runs=0 "$corpus" >"$out/$target.log" 2>&1
    llvm-profdata merge -sparse "$out/$target.profraw" -o "$out/$target.profdata"
    echo "== $target ($(ls "$corpus" | wc -l) inputs of $corpus)"
    case $target in
        read_movie) files="$(ls "$root"/plugin/movie/*.cpp)" ;;
        analysis) files="$(ls "$root"/plugin/movie/*.cpp "$root"/plugin/report/*.cpp "$root"/plugin/graph/*.cpp)" ;;
        graph) files="$(ls "$root"/plugin/graph/*.cpp "$root"/plugin/report/number_format.cpp)" ;;
    esac
    # shellcheck disable=SC2086
    llvm-cov report "$out/${target}_fuzzer" -instr-profile="$out/$target.profdata" $files
done
