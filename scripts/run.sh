#!/usr/bin/env bash
# Installs what is missing, builds the show and its content, and starts it from
# the folder that holds the freshly made party.dat (the startup dialog comes
# first). Without a display it says so and offers the show as a video instead:
#   scripts/run.sh --video FILE.mp4 [capture options]
#       renders the whole show, with its sound, headless (a relative FILE is taken
#       from the folder the script was run from; options as for capture --video).
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The tests are not built here: they need what only `scripts/setup.sh --tests` installs.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF -DVEX_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target vex capture party_dat

show_dir=build/release

make_video() {
  local out
  out=$(cd "$caller_dir" && realpath -m -- "$1")
  shift
  echo "run: rendering the show to $out (headless; the whole show takes a few minutes)" >&2
  cd "$show_dir" && exec ./tools/capture/capture --video "$out" "$@"
}

if [ "${1:-}" = "--video" ]; then
  [ -n "${2:-}" ] || { echo "usage: scripts/run.sh [--video FILE.mp4 [capture options]]" >&2; exit 2; }
  shift
  make_video "$@"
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
