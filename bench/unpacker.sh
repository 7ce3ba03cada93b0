#!/bin/sh
# Builds the unpacker's benchmark, gathers the real corpus (bench/real_corpus.sh), packs it into
# a disk image with vorlak and prints the T-states of the Spectrum-side unpacker: start+0 on
# every corpus entry, start+3 on the whole disk.
#
#   sh bench/unpacker.sh        (VORLAK_BENCH_BUILD sets the build directory)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLAK_BENCH_BUILD:-$root/build/bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_BENCH=ON >/dev/null
cmake --build "$build" -j "${VORLAK_JOBS:-3}" --target unpacker_bench vorlak >/dev/null
build=$(cd "$build" && pwd)
files=$(sh "$root/bench/real_corpus.sh" "${VORLAK_BENCH_DATA:-$build/real-corpus}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$files"/* "$work/"
(cd "$work" && "$build/vorlak" corpus.trd/CORPUS ./* >/dev/null)
"$build/bench/unpacker_bench" "$files" "$work/corpus.trd"
