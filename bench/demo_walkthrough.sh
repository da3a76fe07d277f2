#!/bin/sh
# The demo's walkthrough played headless from start to ending, whole process: steps per
# second of wall time and of CPU time (the ending's step over the time of the run minus
# that of a one-step run, so start-up and shutdown are left out; on a shared machine the
# CPU figure is the steadier one) and peak resident memory. Needs GNU time.
#
#   bench/demo_walkthrough.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-5}
program=$build/src/app/tessaly
input=$(dirname "$0")/../games/demo/walkthrough.input
[ -x "$program" ] || { echo "no program at $program (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time)" >&2; exit 1; }
steps=$(sed -n 's/^# ending \([0-9]*\).*/\1/p' "$input")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "wall_seconds cpu_seconds peak_kb" of one run of the given number of steps on a fresh copy.
run() {
    rm -rf "$work/demo"
    cp -r "$build/games/demo" "$work/demo"
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$program" --headless --seed 7 --steps "$1" --input "$input" \
        "$work/demo" >/dev/null
    awk '{ print $1, $2 + $3, $4 }' "$work/time"
}

i=0
while [ "$i" -lt "$runs" ]; do
    full=$(run "$steps")
    base=$(run 1)
    echo "$full $base"
    i=$((i + 1))
done | awk -v steps="$steps" '{ printf "%.0f %.0f %d\n", steps / ($1 - $4), steps / ($2 - $5), $3 }' | sort -n |
    awk -v steps="$steps" '
    { wall[NR] = $1; cpu[NR] = $2; peak = $3 > peak ? $3 : peak }
    END {
        printf "walkthrough, %d steps, %d runs: median %.0f steps per wall second (best %.0f), ", steps, NR,
               wall[int((NR + 1) / 2)], wall[NR]
        printf "%.0f per CPU second (of the run with the median wall figure), peak resident %.1f MiB\n",
               cpu[int((NR + 1) / 2)], peak / 1024
    }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
