#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# TESSALY_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The compiler cache is shared by every checkout of the project on this machine: paths are
# taken relative to the checkout, so a fresh clone elsewhere reuses what an earlier build made.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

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
