#!/bin/sh
# Runs one end-to-end analysis of each kind under valgrind's memcheck: the
# report on standard output, --save (new and over the first), --graph as PNG
# and as SVG, --screenshot, --print-graph, --print-report, --series as CSV and
# as JSON, --json, several movies in two worker processes (-j 2, the workers
# traced too), -r over folders holding one that cannot be entered and a movie
# that cannot be read (exit 2; root runs it without its power to pass over
# permissions), and the cancel of printing (the command line cannot cancel a
# job, so that is the unit test that presses Cancel in the Printing dialog).
# A run passes when memcheck finds no error and no memory definitely or
# indirectly lost, the program ends as it should, and its live counts at the
# end are those at the start (MA_LIVE_COUNTS).
#
#   tests/valgrind.sh [BUILD_DIR]     (default: build)
#
# Each run's log stays in a temporary folder, named at the end.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=$build/bin
data=$root/tests/data

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind.sh: valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi
for program in "$bin/movie-analysis" "$bin/unit_tests"; do
    if [ ! -x "$program" ]; then
        echo "valgrind.sh: $program is not built" >&2
        exit 1
    fi
done

logs=$(mktemp -d "${TMPDIR:-/tmp}/valgrind-runs.XXXXXX")
failed=0

# GoogleTest names each value of a parameterised test by printing its bytes
# when the value type has no printer of its own, padding bytes included; that
# happens as the tests are registered, whatever the filter, and says nothing
# about the code under test. The dynamic loader, opening a library on demand
# (cairo, FreeType) for a library whose run path holds $ORIGIN, compares that
# token eight bytes at a time past the end of its own copy of the run path, a
# read within the same aligned word that memcheck cannot tell from a real one.
suppressions=$logs/known.supp
cat >"$suppressions" <<'EOF'
{
   loader-compares-a-run-path-token-a-word-at-a-time
   Memcheck:Addr8
   fun:strncmp
   fun:is_dst
}
{
   googletest-prints-a-parameters-padding
   Memcheck:Value8
   ...
   fun:_ZN7testing8internal20PrintBytesInObjectToEPKhmPSo
}
{
   googletest-prints-a-parameters-padding
   Memcheck:Cond
   ...
   fun:_ZN7testing8internal20PrintBytesInObjectToEPKhmPSo
}
EOF

# check NAME COMMAND...: one run under memcheck, its summaries printed. Each
# process has its own log, the worker processes of -j too (they are forked, and
# memcheck follows a fork); an error in any of them fails the run.
check() {
    name=$1
    shift
    counts=$logs/$name.counts
    # shellcheck disable=SC2086 # $as is a command and its words, or nothing
    MA_LIVE_COUNTS=$counts ${as:-} valgrind --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --suppressions="$suppressions" --log-file="$logs/$name.%p.log" "$@" \
        >"$logs/$name.stdout" 2>"$logs/$name.stderr"
    status=$?
    problem=""
    if [ "$status" -eq 99 ] || grep -q 'ERROR SUMMARY: [1-9]' "$logs/$name".*.log; then
        problem="memcheck found errors"
    elif [ "$status" -ne "${wanted:-0}" ]; then
        problem="exited with $status"
    elif [ "$(basename "$1")" = movie-analysis ]; then
        start=$(sed -n 's/^start //p' "$counts" 2>/dev/null)
        end=$(sed -n 's/^end //p' "$counts" 2>/dev/null)
        if [ -z "$start" ] || [ "$start" != "$end" ]; then
            problem="its live counts at the end are not those at the start (see $counts)"
        fi
    fi
    echo "== $name: $*"
    for log in "$logs/$name".*.log; do
        grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:|still reachable:|All heap blocks were freed' "$log" \
            | sed 's/^==[0-9]*== */   /'
    done
    if [ -n "$problem" ]; then
        echo "   FAILED: $problem (logs: $logs/$name.*.log)"
        failed=1
    fi
}

movie=$data/sample.avi
check report "$bin/movie-analysis" "$data/mpeg4_mp3.avi"
check save "$bin/movie-analysis" "$movie" --save "$logs/saved.txt"
check save-over "$bin/movie-analysis" "$movie" --save "$logs/saved.txt" --force
check graph-png "$bin/movie-analysis" "$movie" --graph "$logs/graph.png"
check screenshot "$bin/movie-analysis" "$movie" --screenshot "$logs/screen.png"
check graph-svg "$bin/movie-analysis" "$movie" --graph "$logs/graph.svg"
check print-graph "$bin/movie-analysis" "$movie" --print-graph "$logs/graph.pdf"
check print-report "$bin/movie-analysis" "$movie" --print-report "$logs/report.pdf"
check series-csv "$bin/movie-analysis" "$movie" --series "$logs/series.csv"
check series-json "$bin/movie-analysis" "$movie" --series "$logs/series.json"
check json "$bin/movie-analysis" --json "$movie" "$data/audio_only.avi" "$data/info_tags.avi"
check jobs "$bin/movie-analysis" -j 2 "$movie" "$data/mpeg4_mp3.avi" "$data/rgb24.avi" \
    "$data/audio_only.avi"
folders=$logs/folders
mkdir -p "$folders/listed-only" "$folders/closed"
cp "$movie" "$folders/listed-only/hidden.avi"
cp "$movie" "$folders/closed/hidden.avi"
cp "$movie" "$folders/locked.avi"
cp "$data/rgb24.avi" "$folders/open.avi"
chmod 000 "$folders/locked.avi" "$folders/closed"
chmod 444 "$folders/listed-only"
as=""
if [ "$(id -u)" = 0 ]; then as="setpriv --bounding-set=-dac_override,-dac_read_search,-fowner"; fi
wanted=2
check unreadable-folders "$bin/movie-analysis" -r "$folders"
wanted=0
as=""
chmod 755 "$folders/listed-only" "$folders/closed"
check print-cancel "$bin/unit_tests" \
    --gtest_filter=PrintGraphTest.CancelInThePrintingDialogEndsTheJobWithoutADocument

echo "Logs: $logs"
if [ "$failed" -ne 0 ]; then
    echo "valgrind.sh: some runs failed" >&2
    exit 1
fi
echo "valgrind.sh: every run is clean"
