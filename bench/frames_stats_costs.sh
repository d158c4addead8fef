#!/bin/sh
# The cost of --frames and --stats beside the report's, on movies of 10^5,
# 10^6 and 10^7 index entries made by make_big_movie: hyperfine's mean time
# and the peak resident memory (GNU time's %M) of
#   movie-analysis MOVIE                        the report
#   movie-analysis --stats MOVIE                the report and the statistics
#   movie-analysis -q --frames - MOVIE          every entry as CSV, to /dev/null
#   movie-analysis -q --frames FILE MOVIE       the same into a file (written
#                                               beside its name, synced, renamed)
#
#   bench/frames_stats_costs.sh [BUILD_DIR]      (default: build)
#
# Needs hyperfine and /usr/bin/time (Debian hyperfine, time); installs nothing.
set -eu
build=${1:-build}
program=$build/bin/movie-analysis
for tool in hyperfine /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
echo "| entries | command | mean | peak memory |"
echo "|---:|---|---:|---:|"
for entries in 100000 1000000 10000000; do
    movie=$work/m$entries.avi
    "$build/bin/make_big_movie" "$movie" "$entries" >/dev/null
    for options in "" "--stats" "-q --frames -" "-q --force --frames $work/frames.csv"; do
        # shellcheck disable=SC2086
        hyperfine -N -w 2 -r 10 --export-json "$work/run.json" "$program $options $movie" >/dev/null 2>&1
        mean=$(sed -n 's/.*"mean": *\([0-9.e-]*\).*/\1/p' "$work/run.json" | head -1)
        # shellcheck disable=SC2086
        memory=$(/usr/bin/time -f %M "$program" $options "$movie" 2>&1 >/dev/null | tail -1)
        shown=$(echo "$options" | sed "s|$work/||")
        printf '| %s | `movie-analysis %s` | %.1f ms | %s KB |\n' "$entries" "$shown" \
            "$(echo "$mean * 1000" | bc -l)" "$memory"
    done
done
