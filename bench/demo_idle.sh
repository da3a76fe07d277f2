#!/bin/sh
# The demo idling on its beach (intro skipped with Escape) in a real window under Xvfb
# with OpenAL Soft's null backend, beside the minimal SDL + OpenGL program at 50 frames a
# second: CPU seconds per wall second and peak resident memory of the whole process
# (start-up included) over about SECONDS seconds. Needs xvfb-run and GNU time.
#
#   bench/demo_idle.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build}
seconds=${2:-20}
program=$build/src/app/tessaly
minimal=$build/bench/tessaly_bench_program
for tool in "$program" "$minimal" /usr/bin/time; do
    [ -x "$tool" ] || { echo "missing $tool (build the program and its benchmarks)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (Debian package xvfb)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/games/demo" "$work/demo"
echo "5 key escape" >"$work/skip.input"
steps=$((seconds * 50))

measure() {
    name=$1
    shift
    SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" \
        >/dev/null 2>&1
    awk -v name="$name" '{ printf "%-34s %5.1f s wall, %.3f CPU s per wall s, peak %.1f MiB\n",
                           name, $1, ($2 + $3) / $1, $4 / 1024 }' "$work/time"
}

measure "demo idling on the beach" "$program" -window --steps "$steps" --input "$work/skip.input" "$work/demo"
measure "minimal SDL + OpenGL, 50 frames/s" "$minimal" --minimal 640 480 50 "$seconds"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
