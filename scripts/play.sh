#!/usr/bin/env bash
# Installs what playing needs, builds the program, the packer and the demo game (not the
# tests and benchmarks, in build-play/) and plays it. With a display it opens a window;
# without one it plays the demo's walkthrough headless and prints what happened.
# Arguments are passed to the program in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play

BUILD=build-play
bash scripts/configure-play.sh
cmake --build "$BUILD" --target tessaly tessaly-pack demo_game
GAME=$BUILD/games/demo
TESSALY=$BUILD/src/app/tessaly

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${TESSALY_HEADLESS:-0}" != 1 ]; then
  exec "$TESSALY" -window "$GAME" "$@"
fi

INPUT=games/demo/walkthrough.input
[ -f "$INPUT" ] || INPUT=scripts/play-tour.input
bash scripts/play-headless.sh "$TESSALY" "$GAME" "$INPUT" "$BUILD/demo-run"
echo "With a display (DISPLAY or WAYLAND_DISPLAY set) this command opens a window."
