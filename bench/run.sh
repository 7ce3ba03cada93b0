#!/bin/sh
# Configures a release build with the benchmarks, builds them and vorlak, gathers the real corpus
# (bench/real_corpus.sh), and prints:
#   1. the timed table: packing and reading next to zlib on the generated and the real corpus,
#      and the adversarial classes against both;
#   2. instructions per byte inside packEntry (callgrind) for each corpus and class;
#   3. whole runs on the real corpus (callgrind): one vorlak run against gzip -6 and -9, each
#      compressing the same files one by one in one run;
#   4. start-up instructions of vorlak, and the peak resident memory of a full ten-volume run.
# Arguments go to the timed benchmark (e.g. --benchmark_filter=real). VORLAK_BENCH_BUILD sets
# the build directory, VORLAK_BENCH_DATA the real corpus's cache (default: in the build).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLAK_BENCH_BUILD:-$root/build-bench}
"$root/scripts/install-deps" bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_BENCH=ON -DVORLAK_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target engine_bench vorlak >/dev/null
bench=$build/bench/engine_bench
vorlak=$build/vorlak
real=$(sh "$root/bench/real_corpus.sh" "${VORLAK_BENCH_DATA:-$build/real-corpus}")

"$bench" --real "$real" --benchmark_min_time=0.5 "$@"

# The instructions callgrind counted for a command, whatever its exit status (its output goes
# to $scratch/out).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >"$scratch/out" \
        2>"$scratch/log" || true
    sed -n 's/.*Collected : //p' "$scratch/log"
}
perbyte() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Instructions per byte in packEntry (callgrind):"
echo
echo "| set | bytes | packed | instructions per byte | x real corpus |"
echo "|---|---|---|---|---|"
realPerByte=
pack_once() { # SET: prints the row of one set
    n=$(count --toggle-collect='vorlak::packEntry(*' "$bench" --real "$real" --pack-once "$1")
    name=$(sed -n 's/: packed .*//p' "$scratch/out")
    bytes=$(sed -n 's/.*: packed \([0-9]*\) bytes.*/\1/p' "$scratch/out")
    packed=$(sed -n 's/.* into \([0-9]*\) bytes.*/\1/p' "$scratch/out")
    per=$(perbyte "$n" "$bytes")
    [ -n "$realPerByte" ] || realPerByte=$per
    echo "| $name | $bytes | $packed | $per | $(ratio "$per" "$realPerByte") |"
}
pack_once real
pack_once corpus
for k in $("$bench" --classes | cut -f1); do pack_once "$k"; done

echo
echo "Whole runs on the real corpus, $(ls "$real" | wc -l) files (callgrind):"
echo
mkdir "$scratch/run"
cp "$real"/* "$scratch/run/"
realBytes=$(cat "$real"/* | wc -c)
(cd "$scratch/run" && count "$vorlak" real ./*) >"$scratch/vorlak"
if grep -q 'size limit exceeded' "$scratch/out"; then echo "(the archive ran out of room)"; fi
vorlakCount=$(cat "$scratch/vorlak")
vorlakPacked=$(cat "$scratch/run"/real.* | wc -c)
echo "| program | instructions | per input byte | vorlak ÷ this | output bytes |"
echo "|---|---|---|---|---|"
echo "| vorlak | $vorlakCount | $(perbyte "$vorlakCount" "$realBytes") | 1.00 | $vorlakPacked |"
rm -f "$scratch/run"/real.*
for level in 6 9; do
    n=$(cd "$scratch/run" && count gzip "-$level" -c ./*)
    out=$(cd "$scratch/run" && gzip "-$level" -c ./* | wc -c)
    echo "| gzip -$level | $n | $(perbyte "$n" "$realBytes") | $(ratio "$vorlakCount" "$n") | $out |"
done

echo
mkdir "$scratch/start"
echo "start-up: vorlak with no arguments, $(cd "$scratch/start" && count "$vorlak") instructions;" \
    "packing one screen, $(cd "$scratch/start" && cp "$real/keyboard.scr" . &&
        count "$vorlak" one keyboard.scr) instructions"

# Ten volumes: the real corpus and incompressible data past the archive's limit.
mkdir "$scratch/ten"
cp "$real"/* "$scratch/ten/"
for k in 0 1 2 3 4 5 6 7; do head -c 60000 /dev/urandom >"$scratch/ten/noise$k"; done
(cd "$scratch/ten" && /usr/bin/time -v "$vorlak" ten ./* >/dev/null 2>"$scratch/time") || true
echo "ten-volume run: $(ls "$scratch/ten"/ten.* | wc -l) volumes," \
    "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time") KB peak resident"
/usr/bin/time -v "$bench" --pack-archive 2>"$scratch/time"
echo "engine alone, ten full entries: $(sed -n 's/.*Maximum resident set size (kbytes): //p' \
    "$scratch/time") KB peak resident"
