#!/usr/bin/env bash
# Installs the Debian packages the project needs and does nothing when they are all
# present (no network then).
#   scripts/setup.sh           what it takes to build the show and run it, and to
#                              render it as a video
#   scripts/setup.sh --tests   that, and what only the tests, the benchmarks and the
#                              Debian package's checks need
set -euo pipefail

base=(
  # build
  g++ cmake ninja-build pkg-config
  # the show: GL, window, sound, pictures
  libgl-dev libglu1-mesa-dev libosmesa6-dev libgl1-mesa-dri
  libsdl2-dev libmpg123-dev libjpeg62-turbo-dev
  # stills: the PNG writer's deflate and CRC-32
  zlib1g-dev
  # content: MP3 encoding
  libmp3lame-dev
  # the show as a video (capture --video)
  ffmpeg
  # the startup dialog's home-page button opens the desktop's browser
  xdg-utils
)
tests=(
  # sanitizer and fuzzing builds
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # test-only oracles and helpers
  lame unar imagemagick lib3ds-dev libassimp-dev assimp-utils
  xvfb xauth xdotool x11-utils aubio-tools faketime
  # the Debian package (dpkg-shlibdeps) and the checks of what it installs
  dpkg-dev file man-db desktop-file-utils appstream
)

case "${1:-}" in
  "") packages=("${base[@]}") ;;
  --tests) packages=("${base[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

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
