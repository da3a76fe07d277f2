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
chmod 755 "$WORK"

if [ "${TESSALY_PACKAGE_DPKG:-0}" = 1 ]; then
  apt-get install -y -qq --no-install-recommends "$DEB" >/dev/null
  ROOT=/
else
  ROOT=$WORK/root
  dpkg-deb -x "$DEB" "$ROOT"
fi
USR=$ROOT/usr
DEMO=$USR/share/games/tessaly/demo

echo "== metadata"
appstreamcli validate --no-net --pedantic "$USR/share/metainfo/org.tessaly.Tessaly.metainfo.xml" \
  || fail "appstreamcli finds faults in the metadata"
desktop-file-validate "$USR/share/applications/org.tessaly.Tessaly.desktop" || fail "the desktop entry is invalid"
version=$(dpkg-deb --field "$DEB" Version)
"$USR/games/tessaly" --version | grep -qx "tessaly ${version%-*}" || fail "tessaly --version does not name $version"

# The player: root may write anywhere, so the installed demo is played as nobody; anyone
# else makes the unpacked files read-only, as a system install is for a player.
PLAYER=()
if [ "$(id -u)" -eq 0 ]; then
  PLAYER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
elif [ "$ROOT" != / ]; then
  chmod -R a-w "$ROOT"
fi
mkdir -p "$WORK/home" "$WORK/out"
chmod 777 "$WORK/home" "$WORK/out"
as_player() { "${PLAYER[@]}" env PATH=/usr/local/bin:/usr/bin:/bin HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/share" "$@"; }

before=$(cd "$DEMO" && find . -printf '%p %s %T@\n' | sort)
echo "== the launcher"
as_player "$USR/games/tessaly-demo" --headless --steps 100 --dump-state "$WORK/out/launcher.json" \
  || fail "tessaly-demo did not run"
echo "== the demo's walkthrough, headless"
INPUT=games/demo/walkthrough.input
[ -f "$INPUT" ] || INPUT=scripts/play-tour.input
cp "$INPUT" "$WORK/out/walkthrough.input" && chmod 644 "$WORK/out/walkthrough.input"
as_player bash scripts/play-headless.sh "$USR/games/tessaly" "$DEMO" "$WORK/out/walkthrough.input" "$WORK/out/run" \
  || fail "the installed demo did not play"
after=$(cd "$DEMO" && find . -printf '%p %s %T@\n' | sort)

[ "$before" = "$after" ] || fail "playing changed the installed demo's folder"
[ -d "$WORK/home/share/tessaly/demo/saves" ] || fail "the demo's saves are not in the player's folder"
grep -q 'Room loaded' "$WORK/out/run/log.txt" || fail "no room was loaded"
for shot in "$WORK"/out/run/screenshots/*.png; do
  [ -s "$shot" ] || fail "screenshot $shot is missing or empty"
done
echo "OK: the package installs, passes lintian and plays its demo from the installed files"
