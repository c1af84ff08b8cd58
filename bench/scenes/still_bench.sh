#!/bin/sh
# How long `capture --at` takes for one still at the show's first frame and at
# later positions (every frame before a still runs, undrawn), over the show's
# own content: the party.dat of BUILD_DIR. Each is the best of RUNS runs.
#   still_bench.sh BUILD_DIR [RUNS] [WxH]      (defaults 3, 640x480)
set -eu
build=$(cd "$1" && pwd)
runs=${2:-3}
size=${3:-640x480}
work=$(mktemp -d /tmp/vex-still-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
ln -s "$build/party.dat" "$work/party.dat"
cd "$work"
first=""
for p in 1360000 6000000 12000000 22500000 30259000; do
  best=""
  i=0
  while [ $i -lt "$runs" ]; do
    /usr/bin/time -f "%e %U %S" -o times "$build/tools/capture/capture" --at $p --out out --size "$size" 2>/dev/null
    best=$(awk -v best="$best" '{ print (best == "" || $1 < best) ? $1 : best }' times)
    cpu=$(awk '{ print $2 + $3 }' times)
    i=$((i + 1))
  done
  [ -n "$first" ] || first=$best
  awk -v p=$p -v t="$best" -v c="$cpu" -v f="$first" -v size="$size" 'BEGIN {
    printf "capture --at %d --size %s: %.2f s (CPU %.2f s of the last run), %.1fx the first frame\n", p, size, t, c, t / f
  }'
done
