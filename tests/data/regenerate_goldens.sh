#!/bin/sh
# Writes every golden output of tests/data again from the build's program:
#   NAME.report.txt  what `movie-analysis NAME.avi` prints (LC_ALL=C)
#   NAME.saved.txt   the bytes `--save` writes, for the movies that have one
#   NAME.facts.json  what `movie-analysis --json NAME.avi` prints, run in this folder
# Run it after a change of the report (`make goldens`), then review the change
# with `git diff tests/data` before committing it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/bin/movie-analysis}
[ -x "$program" ] || { echo "no program at $program: build first" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
export LC_ALL=C
for movie in "$here"/*.avi; do
    name=${movie%.avi}
    "$program" "$movie" > "$name.report.txt"
    (cd "$here" && "$program" --json "$(basename "$movie")") > "$name.facts.json"
    if [ -e "$name.saved.txt" ]; then
        "$program" -q "$movie" --save "$name.saved.txt" --force
    fi
done
