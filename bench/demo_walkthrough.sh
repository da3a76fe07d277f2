#!/bin/sh
# The demo's walkthrough played headless from start to ending, whole process: steps per
# second (the ending's step over the wall time of the run minus that of a one-step run,
# so start-up and shutdown are left out) and peak resident memory. Needs GNU time.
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

# Prints "wall_seconds peak_kb" of one run of the given number of steps on a fresh copy.
run() {
    rm -rf "$work/demo"
    cp -r "$build/games/demo" "$work/demo"
    /usr/bin/time -f "%e %M" -o "$work/time" "$program" --headless --seed 7 --steps "$1" --input "$input" \
        "$work/demo" >/dev/null
    cat "$work/time"
}

i=0
while [ "$i" -lt "$runs" ]; do
    full=$(run "$steps")
    base=$(run 1)
    echo "$full $base"
    i=$((i + 1))
done | awk -v steps="$steps" '
    { rate[NR] = steps / ($1 - $3); peak = $2 > peak ? $2 : peak }
    END {
        n = asort(rate)
        printf "walkthrough, %d steps: median %.0f steps/s (best %.0f) over %d runs, peak resident %.1f MiB\n",
               steps, rate[int((n + 1) / 2)], rate[n], n, peak / 1024
    }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
