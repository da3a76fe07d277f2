#!/bin/sh
# Wall time of whole headless runs of a game up to its first presented frame
# (--steps 1), process start and shutdown included; prints the best and the median.
#
#   bench/startup_time.sh [BUILD_DIR] [GAME_DIR] [RUNS]
set -eu
build=${1:-build}
game=${2:-$build/games/demo}
runs=${3:-20}
program=$build/src/app/tessaly
[ -x "$program" ] || { echo "no program at $program (build first)" >&2; exit 1; }

measure() {
    times=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(date +%s%N)
        "$program" --headless --steps 1 "$@" "$game" >/dev/null
        end=$(date +%s%N)
        times="$times $(( (end - start) / 1000 ))"
        i=$((i + 1))
    done
    echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '
        { t[NR] = $1 }
        END { printf "best %.1f ms, median %.1f ms over %d runs\n", t[1] / 1000, t[int((NR + 1) / 2)] / 1000, NR }'
}

shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
printf 'headless, no pixels:   '
measure
printf 'with a screenshot:     '
measure --screenshot "1:$shot"
