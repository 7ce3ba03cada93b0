#!/bin/sh
# The cost of many file arguments: N Hobeta files packed once named one by one on the command
# line (as the shell expands F*.$C) and once as one quoted pattern, each run timed whole. The
# two should take about the same time.
#
#   sh bench/many_names.sh [VORLAK] [N]      default: build/release/vorlak, 4000 files
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
vorlak=${1:-$root/build/release/vorlak}
case $vorlak in /*) ;; *) vorlak=$PWD/$vorlak ;; esac
count=${2:-4000}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlak-names-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
python3 - "$work/in" "$count" <<'PY'
import os, struct, sys
for i in range(int(sys.argv[2])):
    data = (b"file %d " % i) * 3
    header = (b"F%04d" % i).ljust(8) + b"C" + struct.pack("<HHBB", 0, len(data), 0, 1)
    header += struct.pack("<H", (sum(header) * 257 + 105) & 0xFFFF)
    with open(os.path.join(sys.argv[1], "F%04d.$C" % i), "wb") as out:
        out.write(header + data.ljust(256, b"\0"))
PY
cd "$work/in"
seconds() { # runs the command three times and prints the fastest wall time
    best=
    for run in 1 2 3; do
        rm -f "$work"/out/*
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        best=$(echo "$start $end $best" | awk '{ t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3 }')
    done
    echo "$best"
}
expanded=$(seconds "$vorlak" ../out/e F*.\$C)
quoted=$(seconds "$vorlak" ../out/q 'F*.$C')
printf '%s names on the command line: %.3f s\none quoted pattern:            %.3f s\nratio: %.2f\n' \
    "$count" "$expanded" "$quoted" "$(echo "$expanded $quoted" | awk '{ print $1 / $2 }')"
