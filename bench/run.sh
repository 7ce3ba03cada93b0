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
# VORLAK_JOBS sets the parallel jobs of the builds (default 3).
#
# VORLAK_BENCH_BEFORE=REV also builds the engine and vorlak of git revision REV (with this
# benchmark's own sources) and puts its figures beside the present ones: before and after on the
# same machine in one run.
#
# VORLAK_BENCH_RESULTS=FILE also writes what the run prints to FILE as Markdown, headed by the
# date, the command, the revision and the machine: bench/results.md is kept so.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${VORLAK_BENCH_RESULTS:-}" ]; then
    results=$VORLAK_BENCH_RESULTS
    printed=$(mktemp)
    # The revision measured, taken before the run builds it.
    # (The results file itself does not count as a change.)
    revision="$(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD -- . \
        ":(exclude)$(realpath --relative-to="$root" "$results")" || echo ' with changes')"
    started=$(date -u '+%Y-%m-%d %H:%M UTC')
    VORLAK_BENCH_RESULTS= sh "$0" "$@" | tee "$printed"
    {
        echo "# Benchmark results"
        echo
        echo "Written by \`bench/run.sh\`, started $started:"
        echo
        echo '```'
        echo "${VORLAK_BENCH_BEFORE:+VORLAK_BENCH_BEFORE=$VORLAK_BENCH_BEFORE }sh bench/run.sh $*"
        echo '```'
        echo
        echo "Revision $revision," \
            "$(uname -m), $(nproc) processors ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1))," \
            "$(c++ --version | head -n 1), Release build. The timed figures are CPU time on a machine" \
            "that may be shared; the instruction counts (callgrind) and the memory are the ones to" \
            "compare."
        echo
        echo "## Timed"
        echo
        echo '```'
        sed -n '/^Instructions per byte in packEntry/q;p' "$printed"
        echo '```'
        echo
        sed -n '/^Instructions per byte in packEntry/,$p' "$printed"
    } >"$results"
    rm -f "$printed"
    exit 0
fi
build=${VORLAK_BENCH_BUILD:-$root/build-bench}
before=${VORLAK_BENCH_BEFORE:-}
"$root/scripts/install-deps" bench

# build SOURCE BINARY: the benchmark and vorlak of SOURCE in BINARY.
build() {
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVORLAK_BENCH=ON -DVORLAK_TESTS=OFF \
        >/dev/null
    cmake --build "$2" -j"${VORLAK_JOBS:-3}" --target engine_bench vorlak >/dev/null
}
build "$root" "$build"
bench=$build/bench/engine_bench
vorlak=$build/vorlak
if [ -n "$before" ]; then
    old=$build/before
    rm -rf "$old/source"
    mkdir -p "$old/source"
    git -C "$root" archive "$before" | tar -x -C "$old/source"
    rm -rf "$old/source/bench"
    cp -R "$root/bench" "$old/source/bench"
    build "$old/source" "$old/build"
    oldBench=$old/build/bench/engine_bench
    oldVorlak=$old/build/vorlak
fi
real=$(sh "$root/bench/real_corpus.sh" "${VORLAK_BENCH_DATA:-$build/real-corpus}")

if [ -n "$before" ]; then
    echo "== before: $before =="
    "$oldBench" --real "$real" --benchmark_min_time=0.5 "$@"
    echo
    echo "== now =="
fi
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
# Instructions per byte inside packEntry for one set, packed by the benchmark BENCH.
packed_per_byte() { # BENCH SET
    n=$(count --toggle-collect='vorlak::packEntry(*' "$1" --real "$real" --pack-once "$2")
    perbyte "$n" "$(sed -n 's/.*: packed \([0-9]*\) bytes.*/\1/p' "$scratch/out")"
}

echo
echo "Instructions per byte in packEntry (callgrind):"
echo
if [ -n "$before" ]; then
    echo "| set | bytes | packed | instructions per byte | x real corpus | before | now ÷ before |"
    echo "|---|---|---|---|---|---|---|"
else
    echo "| set | bytes | packed | instructions per byte | x real corpus |"
    echo "|---|---|---|---|---|"
fi
realPerByte=
for set in real corpus $("$bench" --classes | cut -f1); do
    oldPer=
    [ -z "$before" ] || oldPer=$(packed_per_byte "$oldBench" "$set")
    per=$(packed_per_byte "$bench" "$set")
    name=$(sed -n 's/: packed .*//p' "$scratch/out")
    bytes=$(sed -n 's/.*: packed \([0-9]*\) bytes.*/\1/p' "$scratch/out")
    packed=$(sed -n 's/.* into \([0-9]*\) bytes.*/\1/p' "$scratch/out")
    [ -n "$realPerByte" ] || realPerByte=$per
    row="| $name | $bytes | $packed | $per | $(ratio "$per" "$realPerByte") |"
    [ -z "$before" ] || row="$row $oldPer | $(ratio "$per" "$oldPer") |"
    echo "$row"
done

echo
echo "Whole runs on the real corpus, $(ls "$real" | wc -l) files (callgrind):"
echo
mkdir "$scratch/run"
cp "$real"/* "$scratch/run/"
realBytes=$(cat "$real"/* | wc -c)
echo "| program | instructions | per input byte | vorlak ÷ this | output bytes |"
echo "|---|---|---|---|---|"
vorlak_row() { # LABEL VORLAK
    n=$(cd "$scratch/run" && count "$2" real ./*)
    if grep -q 'size limit exceeded' "$scratch/out"; then echo "($1: the archive ran out of room)"; fi
    out=$(cat "$scratch/run"/real.* | wc -c)
    rm -f "$scratch/run"/real.*
    [ -n "${vorlakCount:-}" ] || vorlakCount=$n
    echo "| $1 | $n | $(perbyte "$n" "$realBytes") | $(ratio "$vorlakCount" "$n") | $out |"
}
vorlak_row vorlak "$vorlak"
[ -z "$before" ] || vorlak_row "vorlak at $before" "$oldVorlak"
for level in 6 9; do
    n=$(cd "$scratch/run" && count gzip "-$level" -c ./*)
    out=$(cd "$scratch/run" && gzip "-$level" -c ./* | wc -c)
    echo "| gzip -$level | $n | $(perbyte "$n" "$realBytes") | $(ratio "$vorlakCount" "$n") | $out |"
done

echo
mkdir "$scratch/start"
cp "$real/keyboard.scr" "$scratch/start/"
startup() { # VORLAK
    echo "no arguments $(cd "$scratch/start" && count "$1") instructions," \
        "packing one screen $(cd "$scratch/start" && rm -f one.* && count "$1" one keyboard.scr)"
}
echo "start-up of vorlak: $(startup "$vorlak")"
[ -z "$before" ] || echo "start-up of vorlak at $before: $(startup "$oldVorlak")"

# Ten volumes: the real corpus and incompressible data past the archive's limit.
mkdir "$scratch/ten"
cp "$real"/* "$scratch/ten/"
for k in 0 1 2 3 4 5 6 7; do head -c 60000 /dev/urandom >"$scratch/ten/noise$k"; done
ten_volumes() { # VORLAK
    (cd "$scratch/ten" && rm -f ten.* && /usr/bin/time -v "$1" ten ./* >/dev/null \
        2>"$scratch/time") || true
    echo "$(ls "$scratch/ten"/ten.* | wc -l) volumes," \
        "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time") KB peak resident"
}
echo "ten-volume run of vorlak: $(ten_volumes "$vorlak")"
[ -z "$before" ] || echo "ten-volume run of vorlak at $before: $(ten_volumes "$oldVorlak")"
