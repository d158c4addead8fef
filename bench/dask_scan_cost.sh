#!/bin/sh
# What tools/dask_scan.py costs on a LocalCluster against the command line
# alone: N links (default 100,000) to the sample and corpus movies (and the
# real movies beside the repository when they are there) in folders of 1,000,
# scanned by `movie-analysis --json -r -j W` and by dask_scan.py with W worker
# processes and batches of 100 and 1,000; wall and CPU time of each, and both
# per million movies. The outputs are compared too. Usage:
#   bench/dask_scan_cost.sh [BUILD_DIR] [N] [W]
set -eu
build=${1:-build}
count=${2:-100000}
workers=${3:-2}
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "$build/bin" && pwd)/movie-analysis
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

/usr/bin/python3 - "$here" "$scratch/movies" "$count" <<'PY'
import glob, os, sys
here, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
sources = sorted(glob.glob(here + "/tests/data/*.avi") + glob.glob(here + "/tests/data/corpus/*.avi")
                 + glob.glob(here + "/../shared/movies/*.avi"))
for i in range(count):
    sub = os.path.join(folder, "d%04d" % (i // 1000))
    os.makedirs(sub, exist_ok=True)
    os.symlink(sources[i % len(sources)], os.path.join(sub, "m%04d.avi" % (i % 1000)))
print("%d links to %d movies" % (count, len(sources)))
PY

measure() {
    label=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$scratch/time" "$@" >"$scratch/$label.jsonl" 2>"$scratch/$label.err" || true
    read -r wall user sys <<TIME
$(tail -n 1 "$scratch/time")
TIME
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" -v n="$count" 'BEGIN {
        m = 1000000 / n
        printf "%-22s wall %7.2f s  cpu %7.2f s   per million movies: wall %7.0f s, cpu %7.0f s (%.3f core-hours)\n",
            l, w, u + s, w * m, (u + s) * m, (u + s) * m / 3600 }'
}

measure command-line "$program" --json -r -j "$workers" "$scratch/movies"
measure dask-batch-100 /usr/bin/python3 "$here/tools/dask_scan.py" --local "$workers" --batch 100 --program "$program" "$scratch/movies"
measure dask-batch-1000 /usr/bin/python3 "$here/tools/dask_scan.py" --local "$workers" --batch 1000 --program "$program" "$scratch/movies"
for label in dask-batch-100 dask-batch-1000; do
    cmp -s "$scratch/command-line.jsonl" "$scratch/$label.jsonl" && echo "$label: same output" || echo "$label: OUTPUT DIFFERS"
done
