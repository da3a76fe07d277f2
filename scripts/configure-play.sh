#!/usr/bin/env bash
# Configures build-play/ once: the program, the packer, the demo and what installing
# needs, without the tests and benchmarks (scripts/play.sh, scripts/test-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-play/build.ninja ]; then
  cmake -S . -B build-play -G Ninja -DTESSALY_TESTS=OFF -DTESSALY_BENCH=OFF >/dev/null
fi
