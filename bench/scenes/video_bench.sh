#!/bin/sh
# How fast `capture --video` renders the whole show, as a multiple of real
# time, and how big the file is: over the show's own content (--show: the
# party.dat of BUILD_DIR) or the scene tests' archive with a full-length
# soundtrack. Other arguments go to capture (--fps, --size, --preset, --crf).
#   video_bench.sh BUILD_DIR [--show] [capture options]
set -eu
build=$(cd "$1" && pwd)
shift
work=$(mktemp -d /tmp/vex-video-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ "${1:-}" = "--show" ]; then
  shift
  ln -s "$build/party.dat" "$work/party.dat"
  what="the show's own content"
else
  "$build/tests/scenes/make_scene_archive" "$work/party.dat" 180
  what="the scene tests' archive"
fi
cd "$work"
# Wall time, and the CPU time of capture and its ffmpeg runs together.
/usr/bin/time -f "%e %U %S" -o times "$build/tools/capture/capture" --video show.mp4 "$@" 2>/dev/null
bytes=$(stat -c %s show.mp4)
# The show lasts (30,259,396 - 1,360,000) / 176,400 = 163.83 seconds.
awk -v what="$what" -v opts="$*" -v bytes="$bytes" '{
  wall = $1; cpu = $2 + $3
  printf "capture --video %s over %s: %.1f s for 163.8 s of show = %.2fx real time; CPU %.1f s (%.2f s per second of show); %.1f MB\n",
    opts == "" ? "(defaults)" : opts, what, wall, 163.83 / wall, cpu, cpu / 163.83, bytes / 1e6
}' times
