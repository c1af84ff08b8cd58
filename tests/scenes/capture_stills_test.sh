#!/bin/sh
# capture --at over the scene tests' archive: the frames at scene boundaries
# belong to the right scene, two runs give the same pixels, sizes of another
# shape keep the picture 4:3 between black bars, a position after the last
# frame takes the last one, and bad input ends with one line and status 2 (a
# bad option) or 1 (a failure).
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

# Other shapes: the picture stays 4:3 in the middle with black bars; scene 3's
# first frame has its background picture over the whole picture.
bg="$(slot_color 16)"
"$capture" --at 6807176 --out wide --size 1280x720 --fps 10 2>err || fail "wide: $(cat err)"
expect_pixel wide/6807176.png 158 360 "0 0 0" "1280x720: left bar"
expect_pixel wide/6807176.png 161 5 "$bg" "1280x720: picture's top left (960x720 from x 160)"
expect_pixel wide/6807176.png 1118 714 "$bg" "1280x720: picture's bottom right"
expect_pixel wide/6807176.png 1121 360 "0 0 0" "1280x720: right bar"
"$capture" --at 6807176 --out tall --size 320x400 --fps 10 2>err || fail "tall: $(cat err)"
expect_pixel tall/6807176.png 160 78 "0 0 0" "320x400: top bar"
expect_pixel tall/6807176.png 2 81 "$bg" "320x400: picture's top left (320x240 from y 80)"
expect_pixel tall/6807176.png 317 318 "$bg" "320x400: picture's bottom right"
expect_pixel tall/6807176.png 160 321 "0 0 0" "320x400: bottom bar"
"$capture" --at 6807176 --out stretched --size 1280x720 --stretch --fps 10 2>err ||
  fail "stretch: $(cat err)"
expect_pixel stretched/6807176.png 2 2 "$bg" "--stretch: no bars"
[ "$(identify -format %wx%h wide/6807176.png)" = 1280x720 ] || fail "wide still is not 1280x720"

# The last frame at 10 fps is at 30,254,320; 30,259,000 lies between it and
# the end of the show (30,259,396), so it takes that frame.
"$capture" --at 30254320,30259000 --out last --fps 10 2>err || fail "after the last frame: $(cat err)"
cmp -s last/30254320.png last/30259000.png || fail "a position after the last frame is not the last frame"

# Opaque pictures: no alpha channel, whatever the blends left.
[ "$(identify -format %[channels] run1/5386500.png)" = srgb ] ||
  fail "stills carry an alpha channel: $(identify -format %[channels] run1/5386500.png)"

# Bad input: one line on standard error, status 2 for a bad command line and
# 1 for a failure; nothing rendered or written for a bad command line.
expect_error() {  # status, what, then the command
  want=$1
  what=$2
  shift 2
  "$@" >/dev/null 2>err
  status=$?
  [ $status -eq "$want" ] || fail "$what: status $status, want $want"
  [ "$(wc -l <err)" -eq 1 ] || fail "$what: want one line of error, got: $(cat err)"
}
expect_error 2 "position at the end" "$capture" --at 30259396 --out bad
expect_error 2 "position past the end in seconds" "$capture" --at 170s --out bad
expect_error 2 "position not a number" "$capture" --at 12x --out bad
expect_error 2 "negative position" "$capture" --at -5 --out bad
expect_error 2 "seconds not a number" "$capture" --at 1.2.3s --out bad
expect_error 2 "bad size" "$capture" --at 2000000 --out bad --size 640by480
expect_error 2 "bad frame rate" "$capture" --at 2000000 --out bad --fps 0
expect_error 2 "clip for stills" "$capture" --at 2000000 --out bad --from 3000000
expect_error 2 "crf too high" "$capture" --video bad.mp4 --crf 52
expect_error 2 "crf not a number" "$capture" --video bad.mp4 --crf high
expect_error 2 "unknown preset" "$capture" --video bad.mp4 --preset quick
expect_error 2 "bad --from" "$capture" --video bad.mp4 --from 5x
expect_error 2 "--to past the end" "$capture" --video bad.mp4 --to 40000000
expect_error 2 "--from past the end in seconds" "$capture" --video bad.mp4 --from 164s
expect_error 2 "empty clip" "$capture" --video bad.mp4 --from 20s --to 10s
expect_error 2 "odd video size" "$capture" --video bad.mp4 --size 641x480
expect_error 2 "no jobs" "$capture" --video bad.mp4 --jobs 0
expect_error 2 "jobs not a number" "$capture" --video bad.mp4 --jobs two
expect_error 2 "no mode" "$capture" --size 640x480
[ ! -e bad ] && [ ! -e bad.mp4 ] || fail "a refused command left bad or bad.mp4 behind"
"$capture" --bogus >/dev/null 2>err
[ $? -eq 2 ] && grep -q "^usage:" err || fail "unknown option: want status 2 and the usage, got: $(cat err)"
expect_error 1 "output is a file" "$capture" --at 2000000 --out party.dat
expect_error 1 "unwritable video" "$capture" --video /nonexistent/dir/show.mp4
mkdir empty
(cd empty && expect_error 1 "no party.dat" "$capture" --at 2000000 --out out)

[ $failures -eq 0 ] && echo "capture stills: all passed"
exit $((failures > 0))
