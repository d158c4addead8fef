#!/bin/sh
# Checks the command line's speed goals, each in one hyperfine run beside what
# it is measured against:
#   - the sample's report against mediainfo on the same file (goal: >= 2x);
#   - every movie of tests/data/corpus against mediainfo (goal: faster);
#   - the report of a movie of 10^7 index entries against one read() of its
#     idx1 chunk (goal: within 1.25x), and its graph (goal: within 2x);
#   - a folder of 10,000 small movies, default jobs and --jobs 1, against
#     `mediainfo FOLDER` (goals: >= 10x faster, and faster);
# and prints the peak memory of a report of the sample and of the big movie.
#
#   bench/speed_goals.sh [BUILD_DIR]      (default: build)
#
# Needs hyperfine, mediainfo, python3 and GNU time (Debian packages hyperfine,
# mediainfo, python3, time); installs nothing. The codec facts are remembered
# in a cache folder of its own, learnt before the first timed run, as on any
# machine after its first analysis.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
analysis=$build/bin/movie-analysis
generator=$build/bin/make_big_movie

missing=""
for tool in hyperfine mediainfo python3 /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "speed_goals.sh: missing:$missing (Debian packages: hyperfine mediainfo python3 time)" >&2
    exit 1
fi
for program in "$analysis" "$generator"; do
    if [ ! -x "$program" ]; then
        echo "speed_goals.sh: $program: not built (run make build, or give the build folder)" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/speed_goals.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_CACHE_HOME="$work/cache"

# mean time of command N (0-based) in hyperfine's JSON export, in ms
mean() {
    python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"]*1000))' "$1" "$2"
}
ratio() {
    python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"
}
row() { printf '| %s | %s ms | %s ms | %s |\n' "$1" "$2" "$3" "$4"; }

echo "| run | movie-analysis | against | ratio |"
echo "|---|---:|---:|---:|"

sample=$root/tests/data/sample.avi
"$analysis" "$sample" >/dev/null 2>&1
hyperfine -N -w 5 -r 50 --export-json "$work/s.json" "$analysis $sample" "mediainfo $sample" >/dev/null 2>&1
a=$(mean "$work/s.json" 0); m=$(mean "$work/s.json" 1)
row "sample.avi report vs mediainfo (goal >= 2x)" "$a" "$m" "$(ratio "$m" "$a")x faster"

for movie in "$root"/tests/data/corpus/*.avi; do
    "$analysis" "$movie" >/dev/null 2>&1
    hyperfine -N -w 3 -r 20 --export-json "$work/c.json" "$analysis $movie" "mediainfo $movie" >/dev/null 2>&1
    a=$(mean "$work/c.json" 0); m=$(mean "$work/c.json" 1)
    row "corpus/$(basename "$movie") vs mediainfo" "$a" "$m" "$(ratio "$m" "$a")x faster"
done

big=$work/big.avi
"$generator" "$big" 10000000
# The idx1 chunk's data: where it starts and how long it is.
set -- $(python3 -c '
import sys
f = open(sys.argv[1], "rb"); f.seek(12)
while True:
    h = f.read(8)
    if len(h) < 8: break
    n = int.from_bytes(h[4:], "little")
    if h[:4] == b"idx1": print(f.tell(), n); break
    f.seek(n + (n & 1), 1)
' "$big")
floor="dd if=$big of=/dev/null bs=$2 skip=$1 count=1 iflag=skip_bytes status=none"
cat "$big" >/dev/null 2>&1
hyperfine -N -w 2 -r 10 --export-json "$work/b.json" "$floor" "$analysis $big" \
    "$analysis -q $big --graph $work/g.png --force" >/dev/null 2>&1
f=$(mean "$work/b.json" 0); r=$(mean "$work/b.json" 1); g=$(mean "$work/b.json" 2)
row "10^7 entries: report vs one read() of idx1 (goal <= 1.25x)" "$r" "$f" "$(ratio "$r" "$f")x the floor"
row "10^7 entries: graph vs one read() of idx1 (goal <= 2x)" "$g" "$f" "$(ratio "$g" "$f")x the floor"

folder=$work/folder
mkdir "$folder"
i=0
set -- "$root"/tests/data/*.avi "$root"/tests/data/corpus/*.avi
count=$#
while [ $i -lt 10000 ]; do
    n=$((i % count + 1))
    eval "movie=\${$n}"
    cp "$movie" "$folder/m$i.avi"
    i=$((i + 1))
done
cat "$folder"/* >/dev/null 2>&1
hyperfine -N -w 1 -r 5 --export-json "$work/f.json" "$analysis $folder" "$analysis --jobs 1 $folder" \
    "mediainfo $folder" >/dev/null 2>&1
d=$(mean "$work/f.json" 0); one=$(mean "$work/f.json" 1); m=$(mean "$work/f.json" 2)
row "10,000 small movies, default jobs vs mediainfo FOLDER (goal >= 10x)" "$d" "$m" "$(ratio "$m" "$d")x faster"
row "10,000 small movies, --jobs 1 vs mediainfo FOLDER (goal: faster)" "$one" "$m" "$(ratio "$m" "$one")x faster"

echo
for run in "$sample" "$big"; do
    /usr/bin/time -o "$work/peak" -f "peak memory of the report of $(basename "$run"): %M KB" "$analysis" "$run" \
        >/dev/null 2>&1
    cat "$work/peak"
done
