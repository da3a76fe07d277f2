#!/usr/bin/env bash
# Installs what is missing, builds, packs the demo game and plays it. Without a display
# the game runs headless for a few seconds of game time and prints its console log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
GAME=build/games/demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/src/app/tessaly -window "$GAME" "$@"
else
  STEPS=500
  STATE=build/demo-state.json
  build/src/app/tessaly --headless --steps "$STEPS" --log - --dump-state "$STATE" "$GAME" "$@"
  echo
  echo "No display: the demo ran headless for $STEPS steps ($((STEPS / 50)) s of game time)."
  echo "Its console log is above; the game state at the end is in $STATE."
  echo "With a display (DISPLAY or WAYLAND_DISPLAY set) this command opens a window."
fi
