#!/usr/bin/env bash
# Builds the Debian package (in build-play/, without the tests and benchmarks), checks it
# with lintian (no errors allowed), appstreamcli and desktop-file-validate, checks that
# its dependencies resolve, and plays the installed demo headless as a player who cannot
# write the game's folder: unpacked into a temporary root, or with TESSALY_PACKAGE_DPKG=1
# really installed with apt-get and removed afterwards (on a machine of your own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package

BUILD=build-play
bash scripts/configure-play.sh
cmake --build "$BUILD"
rm -f "$BUILD"/tessaly_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$PWD/$BUILD"/tessaly_*.deb)
echo "== $DEB"
dpkg-deb --field "$DEB" Package Version Depends

fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error "$DEB" || fail "lintian reports errors"

echo "== dependencies"
apt-get install --simulate --no-install-recommends "$DEB" >/dev/null || fail "the dependencies do not resolve"

WORK=$(mktemp -d)
cleanup() {
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
  if [ "${TESSALY_PACKAGE_DPKG:-0}" = 1 ]; then apt-get remove -y -qq tessaly >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
chmod 755 "$WORK"  # the player (nobody) reaches the unpacked files through it

if [ "${TESSALY_PACKAGE_DPKG:-0}" = 1 ]; then
  apt-get install -y -qq --no-install-recommends "$DEB" >/dev/null
  ROOT=/
else
  ROOT=$WORK/root
  dpkg-deb -x "$DEB" "$ROOT"
fi
version=$(dpkg-deb --field "$DEB" Version)
bash scripts/check-installed.sh "${ROOT%/}/usr" "${version%-*}" "$WORK/check"
echo "OK: the package passes lintian, its dependencies resolve, and it plays its demo from the installed files"
