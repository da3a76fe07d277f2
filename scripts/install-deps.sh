#!/usr/bin/env bash
# Installs the Debian packages a task needs; does nothing when all of them are present.
#   bash scripts/install-deps.sh play      building and playing (the program, the packer, the demo)
#   bash scripts/install-deps.sh package   the above and what building and checking the .deb needs
#   bash scripts/install-deps.sh [all]     everything: the tests, the tools, the benchmarks too
set -euo pipefail

PLAY=(
  cmake ninja-build g++ pkg-config ccache
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  libzip-dev zlib1g-dev
  libjpeg62-turbo-dev libgif-dev libpng-dev
  libopenal-dev libsndfile1-dev libopenmpt-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  nlohmann-json3-dev
  libfreetype-dev fonts-dejavu-core
  python3
  libx11-dev
  libglu1-mesa-dev liblzma-dev
)
PACKAGE=(dpkg-dev file lintian appstream desktop-file-utils util-linux)
TEST=(libgtest-dev libgmock-dev libbenchmark-dev zip unzip xvfb x11-xkb-utils xdotool openbox python3-websocket chromium tidy)

case "${1:-all}" in
  play) PACKAGES=("${PLAY[@]}") ;;
  package) PACKAGES=("${PLAY[@]}" "${PACKAGE[@]}") ;;
  all) PACKAGES=("${PLAY[@]}" "${PACKAGE[@]}" "${TEST[@]}") ;;
  *) echo "usage: install-deps.sh [play|package|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
