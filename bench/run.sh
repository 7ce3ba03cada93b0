#!/bin/sh
# Configures a release build with the benchmarks, builds them, and prints the results as one
# table, followed by the peak resident memory of packing a full archive's worth of data.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLAK_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_BENCH=ON -DVORLAK_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target engine_bench >/dev/null
bench=$build/bench/engine_bench
"$bench" --benchmark_min_time=0.5 "$@"
echo
if [ -x /usr/bin/time ]; then
    /usr/bin/time -v "$bench" --pack-archive 2>"$build/pack-archive.time"
    grep 'Maximum resident set size' "$build/pack-archive.time"
else
    "$bench" --pack-archive
fi
