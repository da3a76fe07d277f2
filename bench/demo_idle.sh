#!/bin/sh
# The demo idling on its beach (intro skipped with Escape) in a real window under Xvfb
# with OpenAL Soft's null backend, beside the minimal SDL + OpenGL program at 50 frames a
# second in the same kind of window: CPU seconds per wall second over SECONDS seconds,
# measured from /proc after a settling time of 5 s (start-up left out), and the peak
# resident memory of the whole process. Needs xvfb-run.
#
#   bench/demo_idle.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build}
seconds=${2:-20}
program=$build/src/app/tessaly
minimal=$build/bench/tessaly_bench_program
for tool in "$program" "$minimal"; do
    [ -x "$tool" ] || { echo "missing $tool (build the program and its benchmarks)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (Debian package xvfb)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/games/demo" "$work/demo"
echo "5 key escape" >"$work/skip.input"
settle=5
ticks=$(getconf CLK_TCK)

# CPU ticks (user + system) of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {
    name=$1
    shift
    rm -f "$work/pid"
    # The shell writes its own process number and then becomes the measured program.
    SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" \
        sh -c 'echo $$ >"$0"; exec "$@"' "$work/pid" "$@" >/dev/null 2>&1 &
    runner=$!
    while [ ! -s "$work/pid" ]; do sleep 0.1; done
    pid=$(cat "$work/pid")
    sleep "$settle"
    start=$(cpu_ticks "$pid")
    sleep "$seconds"
    end=$(cpu_ticks "$pid")
    peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    awk -v name="$name" -v t=$((end - start)) -v hz="$ticks" -v s="$seconds" -v peak="$peak" 'BEGIN {
        printf "%-36s %.3f CPU s per wall s, peak %.1f MiB\n", name, t / hz / s, peak / 1024 }'
}

measure "demo idling on the beach" "$program" -window --input "$work/skip.input" "$work/demo"
measure "minimal SDL + OpenGL at 50 frames/s" "$minimal" --minimal 640 480 50 $((seconds + settle + 5))
echo "over $seconds s after $settle s of settling; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
