#!/usr/bin/env bash
# Installs every Debian package the show, its tools and its tests need.
# Idempotent: when everything is present it does nothing and asks no network.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # the show: GL, window, sound, pictures
  libgl-dev libglu1-mesa-dev libosmesa6-dev libgl1-mesa-dri
  libsdl2-dev libmpg123-dev libjpeg62-turbo-dev
  # stills: the PNG writer's deflate and CRC-32
  zlib1g-dev
  # content: MP3 encoding
  libmp3lame-dev lame
  # test-only oracles and helpers
  unar imagemagick lib3ds-dev libassimp-dev assimp-utils
  xvfb xauth xdotool x11-utils ffmpeg aubio-tools
  # the startup dialog's home-page button opens the desktop's browser
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
