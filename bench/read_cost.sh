#!/bin/sh
# The cost of reading, in instructions (callgrind, whole processes): unvorlak's -t, -p, -l and
# extraction of the real corpus's archive against Info-ZIP unzip's -t, -p, -l and extraction of
# the same streams wrapped as a ZIP file (bench/read_inputs.cpp), and unvorlak -t on crafted
# volumes of the same sizes (one plausible entry header over and over) against the intact test.
# VORLAK_BENCH_BUILD sets the build directory, VORLAK_BENCH_DATA the real corpus's cache;
# VORLAK_BENCH_BEFORE=REV puts the unvorlak of git revision REV beside (same archive, same ZIP).
#
#   sh bench/read_cost.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLAK_BENCH_BUILD:-$root/build-bench}
before=${VORLAK_BENCH_BEFORE:-}
jobs=${VORLAK_JOBS:-3}
"$root/scripts/install-deps" bench
command -v unzip >/dev/null || { echo "read_cost.sh needs unzip" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_BENCH=ON -DVORLAK_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j "$jobs" --target vorlak unvorlak read_inputs >/dev/null
vorlak=$build/vorlak
unvorlak=$build/unvorlak
if [ -n "$before" ]; then
    old=$build/read-before
    rm -rf "$old/source"
    mkdir -p "$old/source"
    git -C "$root" archive "$before" | tar -x -C "$old/source"
    cmake -S "$old/source" -B "$old/build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_TESTS=OFF \
        >/dev/null
    cmake --build "$old/build" -j "$jobs" --target unvorlak >/dev/null
    oldUnvorlak=$old/build/unvorlak
fi
real=$(sh "$root/bench/real_corpus.sh" "${VORLAK_BENCH_DATA:-$build/real-corpus}")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The instructions callgrind counted for a command run in $scratch/run, whatever its exit
# status; its output goes to $scratch/out.
count() {
    (cd "$scratch/run" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
        >"$scratch/out" 2>"$scratch/log") || true
    sed -n 's/.*Collected : //p' "$scratch/log"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

mkdir "$scratch/in" "$scratch/run"
cp "$real"/* "$scratch/in/"
(cd "$scratch/in" && "$vorlak" real ./* >/dev/null)
mv "$scratch/in"/real.* "$scratch/run/"
volumes=$(cd "$scratch/run" && ls real.*)
entries=$(cd "$scratch/run" && "$build/bench/read_inputs" zip real.zip $volumes)
echo "Reading the real corpus's archive, $(ls "$real" | wc -l) files in $entries," \
    "$(cd "$scratch/run" && cat $volumes | wc -c) bytes in $(echo $volumes | wc -w) volumes (callgrind," \
    "whole processes; the ZIP file holds the same streams):"
echo
if [ -n "$before" ]; then
    echo "| command | unvorlak | unzip | unvorlak ÷ unzip | target | at $before | ÷ unzip |"
    echo "|---|---|---|---|---|---|---|"
else
    echo "| command | unvorlak | unzip | unvorlak ÷ unzip | target |"
    echo "|---|---|---|---|---|"
fi
# row LABEL TARGET "UNVORLAK ARGS" "UNZIP ARGS": each run in a directory without an out/ folder.
row() {
    rm -rf "$scratch/run/out"
    # shellcheck disable=SC2086
    n=$(count "$unvorlak" $3)
    rm -rf "$scratch/run/out"
    # shellcheck disable=SC2086
    z=$(count unzip $4)
    line="| $1 | $n | $z | $(ratio "$n" "$z") | ≤ $2 |"
    if [ -n "$before" ]; then
        rm -rf "$scratch/run/out"
        # shellcheck disable=SC2086
        o=$(count "$oldUnvorlak" $3)
        line="$line $o | $(ratio "$o" "$z") |"
    fi
    rm -rf "$scratch/run/out"
    echo "$line"
}
row "-t" 0.7 "-t real" "-t real.zip"
row "extraction" 0.7 "-d out real" "-d out real.zip"
row "-p" 1.0 "-p real" "-p real.zip"
row "-l" 3 "-l real" "-l real.zip"

echo
(cd "$scratch/run" && "$build/bench/read_inputs" crafted crafted $volumes)
intact=$(count "$unvorlak" -t real)
crafted=$(count "$unvorlak" -t crafted)
echo "unvorlak -t on crafted volumes of the same sizes: $crafted instructions," \
    "$(ratio "$crafted" "$intact") x the intact test ($intact); target ≤ 3"
if [ -n "$before" ]; then
    oldIntact=$(count "$oldUnvorlak" -t real)
    oldCrafted=$(count "$oldUnvorlak" -t crafted)
    echo "at $before: $oldCrafted instructions, $(ratio "$oldCrafted" "$oldIntact") x its intact" \
        "test ($oldIntact)"
fi
