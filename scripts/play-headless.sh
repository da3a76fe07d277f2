#!/usr/bin/env bash
# Plays a game headless along an input file and prints what happened: the rooms visited,
# the lines spoken, whether the ending was reached, and where the screenshots are.
#   bash scripts/play-headless.sh TESSALY GAME_DIR INPUT_FILE OUT_DIR
# The run goes on for 500 steps (10 s of game time) after the input's last event, and at
# least to the step of a "# ending STEP" line of the input.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: play-headless.sh TESSALY GAME_DIR INPUT_FILE OUT_DIR" >&2
  exit 2
fi
TESSALY=$1 GAME=$2 INPUT=$3 OUT=$4
HERE=$(cd "$(dirname "$0")" && pwd)

last=$(awk '$1 ~ /^[0-9]+$/ { if ($1 + 0 > max) max = $1 + 0 } END { print max + 0 }' "$INPUT")
ending=$(sed -n 's/^# ending \([0-9]*\).*/\1/p' "$INPUT" | head -n 1)
STEPS=$((last + 500))
if [ -n "$ending" ] && [ "$ending" -gt "$STEPS" ]; then STEPS=$ending; fi
SHOTS=6
rm -rf "$OUT"
mkdir -p "$OUT/screenshots"
args=()
for i in $(seq 1 "$SHOTS"); do
  step=$((STEPS * i / SHOTS))
  args+=(--screenshot "$step:$OUT/screenshots/step-$(printf %06d "$step").png")
done

status=0
"$TESSALY" --headless --steps "$STEPS" --input "$INPUT" --log "$OUT/log.txt" \
  --transcript "$OUT/transcript.txt" --dump-state "$OUT/state.json" "${args[@]}" "$GAME" \
  >"$OUT/output.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$OUT/output.txt" >&2
  echo "The game ended with exit code $status." >&2
  exit "$status"
fi
python3 "$HERE/play_summary.py" "$INPUT" "$STEPS" "$OUT"
