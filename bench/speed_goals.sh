#!/bin/sh
# Checks the command line's speed and memory goals, each in one hyperfine run
# beside what it is measured against:
#   - the sample's report against mediainfo on the same file (goal: >= 5x
#     faster) and against /bin/true (goal: within 3x);
#   - every movie of tests/data/corpus against mediainfo (goal: faster);
#   - a movie of 10^7 index entries: its report against one read() of its idx1
#     chunk (goal: <= 0.6x), its graph (goal: <= 1.2x) and its --series
#     (goal: within 2x the report's time);
#   - a folder of 10,000 small movies, default jobs and --jobs 1, against
#     `mediainfo FOLDER` (goals: >= 80x faster; the default jobs' speed-up over
#     --jobs 1 at least half the number of cores);
#   - reports that alternate between two library environments against reports
#     in one (goal: within 1.2x, the codec facts of both being remembered);
# and the peak memory of the report of the sample and of the big movie (goal:
# 16 bytes an entry + 10 MB) and of the big movie's --series (goal: <= 1.3x
# the report's).
#
#   bench/speed_goals.sh [BUILD_DIR [BEFORE_BUILD_DIR]]     (default: build)
#
# With BEFORE_BUILD_DIR (a build of an earlier commit), each run also times
# the earlier program, so that before and after are measured side by side.
#
# Needs hyperfine, mediainfo, python3 and GNU time (`make bench-deps`);
# installs nothing. The codec facts are remembered in a cache folder of its
# own, learnt before the first timed run, as on any machine after its first
# analysis.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
before=${2:-}
analysis=$build/bin/movie-analysis
generator=$build/bin/make_big_movie

missing=""
for tool in hyperfine mediainfo python3 /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "speed_goals.sh: missing:$missing (make bench-deps installs them)" >&2
    exit 1
fi
for program in "$analysis" "$generator" ${before:+"$before/bin/movie-analysis"}; do
    if [ ! -x "$program" ]; then
        echo "speed_goals.sh: $program: not built (run make build, or give the build folder)" >&2
        exit 1
    fi
done
old=${before:+$before/bin/movie-analysis}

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
# The earlier program's figure, when there is one.
earlier() {
    if [ -n "$old" ]; then printf ' (before: %s ms)' "$(mean "$1" "$2")"; fi
}

echo "| run | movie-analysis | against | ratio |"
echo "|---|---:|---:|---:|"

sample=$root/tests/data/sample.avi
"$analysis" "$sample" >/dev/null 2>&1
[ -z "$old" ] || "$old" "$sample" >/dev/null 2>&1
hyperfine -N -w 5 -r 50 --export-json "$work/s.json" "$analysis $sample" "mediainfo $sample" /bin/true \
    ${old:+"$old $sample"} >/dev/null 2>&1
a=$(mean "$work/s.json" 0); m=$(mean "$work/s.json" 1); t=$(mean "$work/s.json" 2)
row "sample.avi report vs mediainfo (goal >= 5x)$(earlier "$work/s.json" 3)" "$a" "$m" "$(ratio "$m" "$a")x faster"
row "sample.avi report vs /bin/true (goal <= 3x)" "$a" "$t" "$(ratio "$a" "$t")x"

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
    "$analysis -q $big --graph $work/g.png --force" "$analysis -q $big --series $work/s.csv --force" \
    ${old:+"$old $big"} ${old:+"$old -q $big --graph $work/g.png --force"} \
    ${old:+"$old -q $big --series $work/s.csv --force"} >/dev/null 2>&1
f=$(mean "$work/b.json" 0); r=$(mean "$work/b.json" 1); g=$(mean "$work/b.json" 2); s=$(mean "$work/b.json" 3)
row "10^7 entries: report vs one read() of idx1 (goal <= 0.6x)$(earlier "$work/b.json" 4)" "$r" "$f" "$(ratio "$r" "$f")x the floor"
row "10^7 entries: graph vs one read() of idx1 (goal <= 1.2x)$(earlier "$work/b.json" 5)" "$g" "$f" "$(ratio "$g" "$f")x the floor"
row "10^7 entries: --series vs the report (goal <= 2x)$(earlier "$work/b.json" 6)" "$s" "$r" "$(ratio "$s" "$r")x the report"
# The series again into a file that does not exist yet (replacing one makes
# the file system free the old one's pages as well) and to standard output.
hyperfine -N -w 2 -r 10 --prepare "rm -f $work/n.csv" --export-json "$work/n.json" "$analysis $big" \
    "$analysis -q $big --series $work/n.csv" "$analysis -q $big --series -" \
    ${old:+"$old -q $big --series $work/n.csv"} ${old:+"$old -q $big --series -"} >/dev/null 2>&1
r=$(mean "$work/n.json" 0); s=$(mean "$work/n.json" 1); o=$(mean "$work/n.json" 2)
row "10^7 entries: --series into a new file vs the report (goal <= 2x)$(earlier "$work/n.json" 3)" "$s" "$r" "$(ratio "$s" "$r")x the report"
row "10^7 entries: --series - vs the report (goal <= 2x)$(earlier "$work/n.json" 4)" "$o" "$r" "$(ratio "$o" "$r")x the report"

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
    "mediainfo $folder" ${old:+"$old $folder"} ${old:+"$old --jobs 1 $folder"} >/dev/null 2>&1
d=$(mean "$work/f.json" 0); one=$(mean "$work/f.json" 1); m=$(mean "$work/f.json" 2)
cores=$(nproc)
row "10,000 small movies, default jobs vs mediainfo FOLDER (goal >= 80x)$(earlier "$work/f.json" 3)" "$d" "$m" "$(ratio "$m" "$d")x faster"
row "10,000 small movies, --jobs 1 vs mediainfo FOLDER$(earlier "$work/f.json" 4)" "$one" "$m" "$(ratio "$m" "$one")x faster"
row "10,000 small movies, default jobs vs --jobs 1 (goal >= $cores/2 = $((cores / 2))x)" "$d" "$one" "$(ratio "$one" "$d")x faster"

# Two library environments in turn: the path names folders that do not
# exist, so the libraries found are the same, but the environment differs.
pair() { printf "sh -c 'LD_LIBRARY_PATH=/nonexistent/%s %s %s >/dev/null; LD_LIBRARY_PATH=/nonexistent/%s %s %s >/dev/null'" "$1" "$3" "$sample" "$2" "$3" "$sample"; }
for program in "$analysis" $old; do
    sh -c "$(pair a b "$program")"
done
hyperfine -w 3 -r 30 --export-json "$work/e.json" "$(pair a a "$analysis")" "$(pair a b "$analysis")" \
    ${old:+"$(pair a b "$old")"} >/dev/null 2>&1
same=$(mean "$work/e.json" 0); alternating=$(mean "$work/e.json" 1)
row "two reports in alternating environments vs in one (goal <= 1.2x)$(earlier "$work/e.json" 2)" "$alternating" "$same" "$(ratio "$alternating" "$same")x"

echo
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "peak memory of the report of sample.avi: $(peak "$analysis" "$sample") KB"
report=$(peak "$analysis" "$big")
series=$(peak "$analysis" -q "$big" --series "$work/s.csv" --force)
echo "peak memory of the report of the 10^7-entry movie: $report KB (goal <= $((160000 + 10240)) KB)"
echo "peak memory of its --series: $series KB ($(ratio "$series" "$report")x the report's; goal <= 1.3x)"
if [ -n "$old" ]; then
    echo "before: the report $(peak "$old" "$big") KB, --series $(peak "$old" -q "$big" --series "$work/s.csv" --force) KB"
fi
