#!/usr/bin/env bash
# Installs what is missing, builds the show and its content, and starts it from
# the folder that holds the freshly made party.dat (the startup dialog comes
# first). Without a display it says so and offers the show as a video instead:
#   scripts/run.sh --video FILE.mp4   renders the whole show, with its sound, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The tests are not built here: they need what only `scripts/setup.sh --tests` installs.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF -DVEX_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target vex capture party_dat

show_dir=build/release

make_video() {
  local out
  out=$(realpath -m "$1")
  echo "run: rendering the show to $out (headless; this takes a few minutes)" >&2
  cd "$show_dir" && exec ./tools/capture/capture --video "$out"
}

if [ "${1:-}" = "--video" ]; then
  [ -n "${2:-}" ] || { echo "usage: scripts/run.sh [--video FILE.mp4]" >&2; exit 2; }
  make_video "$2"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here (DISPLAY is not set), so the show cannot open its window." >&2
  echo "run: to watch it as a video instead: scripts/run.sh --video show.mp4" >&2
  if [ -t 0 ]; then
    read -r -p "Render it to show.mp4 now? [y/N] " answer
    case "$answer" in
      [yY]*) make_video show.mp4 ;;
    esac
  fi
  exit 1
fi

cd "$show_dir" && exec ./shell/vex
