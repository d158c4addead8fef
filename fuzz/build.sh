#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer, outside the main build, into
# fuzz/out/. Also builds the seed generator. See README.md.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_OUT:-"$root/fuzz/out"}
objects="$out/obj"
mkdir -p "$out" "$objects"

CXX=${CXX:-clang++}
flags="-std=c++20 -g -O1 -I$root -fno-omit-frame-pointer $(pkg-config --cflags cairo cairo-ft freetype2)"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
libs="$(pkg-config --libs cairo cairo-ft freetype2) -ldl"
jobs=${FUZZ_JOBS:-$(nproc)}

# The platform, the host and the plug-in are compiled once, in parallel, with
# coverage for the fuzzer, and linked into every target. The targets link the
# drawing libraries themselves, so the platform's forwarders to them
# (drawing_libraries.cpp, for libplatform.so) are left out, and
# free_type_path.cpp stands in for the one of them the fonts ask.
sources="$(find "$root"/platform "$root"/host "$root"/plugin \
    -name '*.cpp' -not -path "$root/platform/tools/*" -not -name drawing_libraries.cpp | sort) $root/fuzz/free_type_path.cpp"
export CXX flags sanitize objects root
# shellcheck disable=SC2016
printf '%s\n' $sources | xargs -P "$jobs" -I{} sh -c '
    src={}; obj="$objects/$(echo "${src#"$root"/}" | tr / _).o"
    if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root" -name "*.h" -newer "$obj" -not -path "*/build*" | head -1)" ]; then
        $CXX $flags $sanitize -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
    fi'
# Only the objects of today's sources are linked: one left behind by a source
# that has moved or gone would bring its symbols a second time.
reader_objects=""
check_objects=""
all_objects=""
for src in $sources; do
    obj="$objects/$(echo "${src#"$root"/}" | tr / _).o"
    all_objects="$all_objects $obj"
    case "${src#"$root"/}" in
    plugin/movie/* | plugin/stats/* | host/* | platform/* | fuzz/*) reader_objects="$reader_objects $obj" ;;
    esac
    case "${src#"$root"/}" in
    plugin/movie/* | plugin/check/* | host/* | platform/* | fuzz/*) check_objects="$check_objects $obj" ;;
    esac
done

# Each target exports its symbols (-rdynamic): the plug-in module some of
# them load names no library of ours and binds what it imports of the host
# and the platform to the copy the target carries, the one whose state the
# target sets up.
link() { # target source objects...
    target=$1 source=$2
    shift 2
    # shellcheck disable=SC2086
    $CXX $flags $sanitize -fsanitize=fuzzer -rdynamic -o "$out/$target" "$source" "$@" $libs
    echo "built $out/$target"
}

# The reader and the statistics of its record, over the host and the platform.
# shellcheck disable=SC2086
link read_movie_fuzzer "$root/fuzz/read_movie_fuzzer.cpp" $reader_objects &
pids="$!"
# The check: the reader, then the walk of the whole file against its indexes.
# shellcheck disable=SC2086
link check_fuzzer "$root/fuzz/check_fuzzer.cpp" $check_objects &
pids="$pids $!"
# The whole analysis: reader, report, series and graph, over the platform's
# window system and GDI. It loads the built plug-in module for its strings, so
# run `make` first and start it from the top folder (or set FUZZ_PLUGIN).
# shellcheck disable=SC2086
link analysis_fuzzer "$root/fuzz/analysis_fuzzer.cpp" $all_objects &
pids="$pids $!"
# The series and the renderer on their own, fed figures and chunks directly;
# it too takes the plug-in's strings from the built module.
# shellcheck disable=SC2086
link graph_fuzzer "$root/fuzz/graph_fuzzer.cpp" $all_objects &
pids="$pids $!"
# A module's resources, tampered with, through the resource loader, the string
# tables, the dialog manager, the host's button row and the save dialog.
# shellcheck disable=SC2086
link resources_fuzzer "$root/fuzz/resources_fuzzer.cpp" $all_objects &
pids="$pids $!"
# shellcheck disable=SC2086
$CXX -std=c++20 -g -O1 -I"$root" -o "$out/make_read_movie_seeds" "$root/fuzz/make_seeds.cpp" \
    "$root/tests/support/avi_writer.cpp" "$root/tests/support/opendml_writer.cpp" &
pids="$pids $!"
# The process ids are kept by hand: in a command substitution `jobs -p` lists
# nothing, so the links would not be waited for.
failed=0
for job in $pids; do
    wait "$job" || failed=1
done
[ "$failed" = 0 ] || { echo "a fuzz target failed to build" >&2; exit 1; }
echo "built $out/make_read_movie_seeds"
