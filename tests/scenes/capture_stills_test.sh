#!/bin/sh
# capture --at over the scene tests' archive: the frames at scene boundaries
# belong to the right scene, two runs give the same pixels, and bad input ends
# with one line and status 1.
#   capture_stills_test.sh CAPTURE MAKE_SCENE_ARCHIVE
set -u
capture=$1
make_archive=$2
work=$(mktemp -d /tmp/vex-capture-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$work" || exit 1
"$make_archive" party.dat || exit 1

# The flat colour of a slot's picture in the test archive.
slot_color() { echo "$((20 + $1 * 37 % 101)) $((20 + $1 * 71 % 101)) $((20 + $1 * 113 % 101))"; }
# The pixel at (x, y) of a PNG as "r g b".
pixel() {
  convert "$1" -alpha off -format "%[fx:int(255*p{$2,$3}.r+.5)] %[fx:int(255*p{$2,$3}.g+.5)] %[fx:int(255*p{$2,$3}.b+.5)]" info:
}
expect_pixel() {  # file x y "r g b" what
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel ($2, $3) of $1 is $got, want $4"
}

# At 10 frames per second a frame is 17,640 bytes of 44.1 kHz stereo: frame
# 228 is at 5,381,920 (scene 1's last), 229 at 5,399,560 (scene 2's first),
# 308 at 6,793,120 (scene 2's last), 309 at 6,810,760 (scene 3's first).
at=2591516,5381920,5386500,6793120,6807176
"$capture" --at $at --out run1 --fps 10 2>err1 || fail "capture run 1 failed: $(cat err1)"
"$capture" --at $at --out run2 --fps 10 2>err2 || fail "capture run 2 failed: $(cat err2)"

for p in 2591516 5381920 5386500 6793120 6807176; do
  [ -f "run1/$p.png" ] || fail "run1/$p.png missing"
  cmp -s "run1/$p.png" "run2/$p.png" || fail "$p.png differs between two runs"
done

expect_pixel run1/2591516.png 100 192 "$(slot_color 5)" "scene 1's first picture"
expect_pixel run1/5381920.png 320 40 "0 0 0" "scene 1's last frame (faded out)"
expect_pixel run1/5386500.png 320 40 "$(slot_color 13)" "scene 2's first frame: top band"
expect_pixel run1/6793120.png 320 40 "$(slot_color 13)" "scene 2's last frame: top band"
expect_pixel run1/6807176.png 320 40 "$(slot_color 16)" "scene 3's first frame: background"

# Bad input: one line on standard error and status 1.
expect_error() {  # what, then the command
  what=$1
  shift
  "$@" >/dev/null 2>err
  status=$?
  [ $status -eq 1 ] || fail "$what: status $status, want 1"
  [ "$(wc -l <err)" -eq 1 ] || fail "$what: want one line of error, got: $(cat err)"
}
expect_error "position at the end" "$capture" --at 30259396 --out bad
expect_error "position not a number" "$capture" --at 12x --out bad
expect_error "output is a file" "$capture" --at 2000000 --out party.dat
expect_error "unwritable video" "$capture" --video /nonexistent/dir/show.mp4
expect_error "no mode" "$capture" --size 640x480
mkdir empty
(cd empty && expect_error "no party.dat" "$capture" --at 2000000 --out out)

[ $failures -eq 0 ] && echo "capture stills: all passed"
exit $((failures > 0))
