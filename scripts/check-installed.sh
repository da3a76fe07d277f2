#!/usr/bin/env bash
# Checks an installed copy: validates the desktop entry and the AppStream metadata,
# checks that `tessaly --version` names VERSION, and plays the installed demo headless,
# through its launcher and along the demo's walkthrough, as a player who cannot write
# the game's folder: as nobody when run as root, else with the installed files made
# read-only (the caller makes them writable again to remove them). The installed demo
# must stay unchanged and its saves must go to the player's folder.
#   bash scripts/check-installed.sh PREFIX VERSION WORK_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 3 ]; then
  echo "usage: check-installed.sh PREFIX VERSION WORK_DIR" >&2
  exit 2
fi
PREFIX=$1 VERSION=$2 WORK=$3
DEMO=$PREFIX/share/games/tessaly/demo
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== metadata"
# The validators come with scripts/install-deps.sh package (or all); without them the
# check says it skipped them.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$PREFIX/share/metainfo/org.tessaly.Tessaly.metainfo.xml" \
    || fail "appstreamcli finds faults in the metadata"
else
  echo "appstreamcli is not installed: the AppStream metadata is not validated"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$PREFIX/share/applications/org.tessaly.Tessaly.desktop" || fail "the desktop entry is invalid"
else
  echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi
"$PREFIX/games/tessaly" --version | grep -qx "tessaly $VERSION" || fail "tessaly --version does not name $VERSION"

PLAYER=()
if [ "$(id -u)" -eq 0 ]; then
  PLAYER=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
elif [ "$PREFIX" != /usr ]; then
  chmod -R a-w "$PREFIX"
fi
mkdir -p "$WORK/home" "$WORK/out"
chmod 755 "$WORK"  # its parents must be open to the player too
chmod 777 "$WORK/home" "$WORK/out"
as_player() {
  "${PLAYER[@]}" env PATH=/usr/local/bin:/usr/bin:/bin HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/share" "$@"
}

before=$(cd "$DEMO" && find . -printf '%p %s %T@\n' | sort)
echo "== the launcher"
as_player "$PREFIX/games/tessaly-demo" --headless --steps 100 || fail "tessaly-demo did not run"
echo "== the demo's walkthrough, headless"
INPUT=games/demo/walkthrough.input
[ -f "$INPUT" ] || INPUT=scripts/play-tour.input
cp "$INPUT" "$WORK/out/walkthrough.input" && chmod 644 "$WORK/out/walkthrough.input"
as_player bash scripts/play-headless.sh "$PREFIX/games/tessaly" "$DEMO" "$WORK/out/walkthrough.input" "$WORK/out/run" \
  || fail "the installed demo did not play"
after=$(cd "$DEMO" && find . -printf '%p %s %T@\n' | sort)

[ "$before" = "$after" ] || fail "playing changed the installed demo's folder"
[ -d "$WORK/home/share/tessaly/demo/saves" ] || fail "the demo's saves are not in the player's folder"
grep -q 'Room loaded' "$WORK/out/run/log.txt" || fail "no room was loaded"
for shot in "$WORK"/out/run/screenshots/*.png; do
  [ -s "$shot" ] || fail "screenshot $shot is missing or empty"
done
echo "OK: the installed demo plays from the installed files"
