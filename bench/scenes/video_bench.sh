#!/bin/sh
# How fast `capture --video` renders the whole show, as a multiple of real
# time, over the scene tests' archive with a full-length soundtrack.
#   video_bench.sh BUILD_DIR [FPS] [WxH]      (defaults 60, 640x480)
set -eu
build=$(cd "$1" && pwd)
fps=${2:-60}
size=${3:-640x480}
work=$(mktemp -d /tmp/vex-video-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tests/scenes/make_scene_archive" party.dat 180
start=$(date +%s.%N)
"$build/tools/capture/capture" --video show.mp4 --fps "$fps" --size "$size" 2>/dev/null
end=$(date +%s.%N)
# The show lasts (30,259,396 - 1,360,000) / 176,400 = 163.83 seconds.
awk -v s="$start" -v e="$end" -v fps="$fps" -v size="$size" 'BEGIN {
  t = e - s
  printf "capture --video %s at %d fps: %.1f s for 163.8 s of show = %.2fx real time\n", size, fps, t, 163.83 / t
}'
