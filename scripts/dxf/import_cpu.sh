#!/bin/sh
# CPU time (user + system) of whole `vmprobe import FILE --no-fonts`
# processes: the median of RUNS runs per file, in seconds, with the user and
# system parts of that run. CPU rather than wall-clock time, so that a shared
# machine's load disturbs the figure less.
#
#   scripts/dxf/import_cpu.sh [-n RUNS] [-p VMPROBE] FILE...
set -eu
runs=5
probe=build/tools/probe/vmprobe
while [ $# -gt 0 ]; do
    case "$1" in
    -n) runs=$2; shift 2 ;;
    -p) probe=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [-n RUNS] [-p VMPROBE] FILE..." >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for f in "$@"; do
    : >"$out"
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -a -o "$out" -f "%U %S" "$probe" import "$f" --no-fonts >/dev/null
        i=$((i + 1))
    done
    awk -v f="$f" '{ print $1 + $2, $1, $2 }' "$out" | sort -n |
        awk -v f="$f" -v n="$runs" '{ t[NR] = $0 } END { split(t[int((n + 1) / 2)], m, " ");
            printf "%s: %.2f s CPU (user %.2f, system %.2f), median of %d\n", f, m[1], m[2], m[3], n }'
done
