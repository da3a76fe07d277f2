#!/usr/bin/env bash
# Installs a build into a temporary prefix with `cmake --install` and checks the
# installed copy with scripts/check-installed.sh (run by ctest as install_plays_demo).
#   bash scripts/test-install.sh BUILD_DIR VERSION
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: test-install.sh BUILD_DIR VERSION" >&2
  exit 2
fi
BUILD=$1 VERSION=$2
WORK=$(mktemp -d "$(cd "$BUILD" && pwd)/install-test.XXXXXX")
cleanup() {
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
chmod 755 "$WORK"
cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null
bash scripts/check-installed.sh "$WORK/prefix" "$VERSION" "$WORK/check"
