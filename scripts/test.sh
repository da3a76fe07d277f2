#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# TESSALY_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR=build
EXTRA=()
if [ "${TESSALY_SANITIZE:-0}" = "1" ]; then
  BUILD_DIR=build-asan
  EXTRA+=(-DTESSALY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  # Leaks inside system libraries (listed in the file) are not ours to fix.
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
fi

cmake -S . -B "$BUILD_DIR" -G Ninja "${EXTRA[@]}" >/dev/null
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2
