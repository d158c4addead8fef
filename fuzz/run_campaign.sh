#!/bin/sh
# Runs the five fuzz targets side by side, each for FUZZ_TIME seconds (900 by
# default) on FUZZ_WORKERS processes (a third of the cores by default),
# starting from the committed seeds and the sample movies, then prints each
# target's executions, coverage and findings. Build first: make fuzz.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/out"
time=${FUZZ_TIME:-900}
cores=$(nproc)
workers=${FUZZ_WORKERS:-$(( cores / 3 > 0 ? cores / 3 : 1 ))}
export FUZZ_PLUGIN="$root/build/bin/analysis.zlx"

campaign="$out/campaign"
for target in read_movie check analysis graph resources; do
    dir="$campaign/$target"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    cp "$root/fuzz/corpus/$target"/* "$dir/corpus/"
    case $target in
        read_movie|check|analysis) cp "$root"/fuzz/corpus/read_movie/* "$root"/tests/data/*.avi "$dir/corpus/" ;;
    esac
    # Each target runs in its own folder: libFuzzer's job logs (fuzz-N.log)
    # would collide otherwise.
    (cd "$dir" && "$out/${target}_fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$time" \
        -max_len=16384 -timeout=2 -rss_limit_mb=3000 -malloc_limit_mb=1025 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" corpus >main.log 2>&1) &
done
wait

for target in read_movie check analysis graph resources; do
    dir="$campaign/$target"
    executions=$(cat "$dir"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ s += $1 } END { print s + 0 }')
    coverage=$(grep -h -o 'cov: [0-9]* ft: [0-9]*' "$dir"/fuzz-*.log | sort -t' ' -k2 -n | tail -1)
    findings=$(find "$dir/artifacts" -type f | wc -l)
    echo "$target: $executions executions, $coverage, $findings findings in $dir/artifacts"
done
