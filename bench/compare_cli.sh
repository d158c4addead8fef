#!/bin/sh
# Times movie-analysis against mediainfo and ffprobe, side by side in one
# hyperfine run, on the bundled sample and on a movie of 10^6 index entries
# (made by make_big_movie), then prints how many times faster movie-analysis is.
#
#   bench/compare_cli.sh [BUILD_DIR]      (default: build)
#
# Needs hyperfine, mediainfo and ffprobe (Debian packages hyperfine, mediainfo,
# ffmpeg); installs nothing. Run it from a build made with `make build`.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
analysis=$build/bin/movie-analysis
generator=$build/bin/make_big_movie

missing=""
for tool in hyperfine mediainfo ffprobe; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "compare_cli.sh: missing:$missing (Debian packages: hyperfine mediainfo ffmpeg)" >&2
    exit 1
fi
for program in "$analysis" "$generator"; do
    if [ ! -x "$program" ]; then
        echo "compare_cli.sh: $program: not built (run make build, or give the build folder)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_cli.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
sample=$work/sample.avi
big=$work/big.avi
cp "$root/tests/data/sample.avi" "$sample"
"$generator" "$big" 1000000
for movie in "$sample" "$big"; do
    "$analysis" "$movie" >/dev/null || {
        echo "compare_cli.sh: movie-analysis fails on $movie" >&2
        exit 1
    }
done

# Each tool's output goes to /dev/null; -N runs the commands without a shell,
# so the shell's own start-up is not counted.
hyperfine -N --warmup 5 --min-runs 30 \
    --parameter-list movie "$sample,$big" \
    --export-csv "$work/times.csv" --export-markdown "$work/times.md" \
    "$analysis {movie}" "mediainfo {movie}" "ffprobe -v error -show_streams {movie}"

echo
sed -e "s|$work/||g" -e "s|$build/bin/||g" "$work/times.md"
echo
# The CSV has command,mean,...,parameter_movie; times are in seconds.
awk -F, -v work="$work/" '
    function versus(name) {
        ratio = mean[movie, name] / ours
        if (ratio >= 1)
            return sprintf("%.1fx faster than %s (%.1f ms)", ratio, name, mean[movie, name] * 1000)
        return sprintf("%.1fx SLOWER than %s (%.1f ms)", 1 / ratio, name, mean[movie, name] * 1000)
    }
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == "mean") meanColumn = i; next }
    {
        movie = $NF; sub(work, "", movie)
        tool = $1; sub(/ .*/, "", tool); sub(/.*\//, "", tool)
        mean[movie, tool] = $meanColumn
        if (!(movie in seen)) { seen[movie] = 1; order[++movies] = movie }
    }
    END {
        for (m = 1; m <= movies; m++) {
            movie = order[m]
            ours = mean[movie, "movie-analysis"]
            printf "%s: movie-analysis %.1f ms; %s, %s\n", movie, ours * 1000, versus("mediainfo"),
                versus("ffprobe")
        }
    }' "$work/times.csv"
