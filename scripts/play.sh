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
  exec build/src/app/tessaly --headless --steps 500 --log - "$GAME" "$@"
fi
