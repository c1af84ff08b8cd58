#!/bin/sh
# capture --video over the scene tests' archive with a full-length tone: the
# file has a picture and a sound stream as long as the show, the sound is at
# full volume before the ending and silent after the volume has stepped to 0;
# a clip has the length asked for; a video in parts is the video of one run;
# an interrupted video leaves no file behind and ends by its signal.
#   capture_video_test.sh CAPTURE MAKE_SCENE_ARCHIVE
set -u
capture=$1
make_archive=$2
work=$(mktemp -d /tmp/vex-capture-video-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$work" || exit 1
"$make_archive" party.dat 180 || exit 1
# 10 frames per second keeps the test short; the sound does not depend on it.
"$capture" --video show.mp4 --fps 10 --size 320x240 2>err || fail "capture failed: $(tail -1 err)"
[ -s show.mp4 ] || { fail "no video written"; exit 1; }
[ -z "$(ls show.mp4.* 2>/dev/null)" ] || fail "temporary files left: $(ls show.mp4.*)"

# The show lasts (30,259,396 - 1,360,000) / 176,400 = 163.83 seconds.
for stream in v:0 a:0; do
  d=$(ffprobe -v error -select_streams $stream -show_entries stream=duration -of csv=p=0 show.mp4)
  awk -v d="$d" 'BEGIN { exit !(d > 163.3 && d < 164.4) }' || fail "stream $stream lasts $d s, want 163.8"
done
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 show.mp4)
[ "$size" = "320,240" ] || fail "picture size $size, want 320,240"

# Loudest sample (dB) of a stretch of the sound.
max_volume() {  # start seconds, length seconds
  ffmpeg -nostdin -v info -ss "$1" -t "$2" -i show.mp4 -vn -af volumedetect -f null - 2>&1 |
    sed -n 's/.*max_volume: \(-*[0-9.]*\) dB.*/\1/p'
}
# Full volume well before the blackout (29,911,772 is 161.86 s in); silent
# once the volume has reached 0, 80 ticks (1.12 s) after it.
loud=$(max_volume 150 1)
quiet=$(max_volume 163.2 0.5)
awk -v v="$loud" 'BEGIN { exit !(v > -20) }' || fail "sound before the ending at $loud dB, want loud"
awk -v v="$quiet" 'BEGIN { exit !(v == "" || v < -60) }' || fail "sound at the very end at $quiet dB, want silence"

# A clip: 10 s to 12.5 s, both streams 2.5 s long (the sound matches the
# picture to the sample: see test_headless).
"$capture" --video clip.mp4 --from 10s --to 12.5s --fps 10 --size 320x240 2>err ||
  fail "clip failed: $(tail -1 err)"
for stream in v:0 a:0; do
  d=$(ffprobe -v error -select_streams $stream -show_entries stream=duration -of csv=p=0 clip.mp4)
  awk -v d="$d" 'BEGIN { exit !(d > 2.45 && d < 2.56) }' || fail "clip stream $stream lasts $d s, want 2.5"
done
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 clip.mp4)
[ "$frames" = 25 ] || fail "clip has $frames frames, want 25"

# In parts: a video rendered in one run and in three parts at once has the same
# frames and the same sound (lossless, so the decoded frames compare exactly).
for jobs in 1 3; do
  "$capture" --video jobs$jobs.mp4 --from 20s --to 24s --fps 10 --size 320x240 --crf 0 \
    --preset ultrafast --jobs $jobs 2>err || fail "--jobs $jobs failed: $(tail -1 err)"
  ffmpeg -nostdin -v error -i jobs$jobs.mp4 -map 0:v -f framemd5 - | grep -v '^#' |
    awk -F, '{ print $2, $6 }' >frames$jobs  # each frame's time and pixels
  ffmpeg -nostdin -v error -i jobs$jobs.mp4 -map 0:a -f s16le - | cksum >sound$jobs
done
[ "$(wc -l <frames1)" = 40 ] || fail "--jobs 1 gave $(wc -l <frames1) frames, want 40"
cmp -s frames1 frames3 || fail "three parts give other frames than one run"
cmp -s sound1 sound3 || fail "three parts give another sound than one run"
[ -z "$(ls jobs3.mp4.* 2>/dev/null)" ] || fail "the parts' files were left: $(ls jobs3.mp4.*)"

# Interrupted: SIGTERM, and SIGINT as from a terminal (a background job of a
# script would ignore it otherwise). The run is stopped while it renders.
for pair in TERM:15 INT:2; do
  sig=${pair%:*}
  env --default-signal=SIGINT "$capture" --video stop.mp4 --fps 30 2>/dev/null &
  pid=$!
  i=0
  while [ ! -s stop.mp4.picture.mkv ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
  kill -$sig $pid
  wait $pid
  status=$?
  want=$((128 + ${pair#*:}))
  [ $status -eq $want ] || fail "SIG$sig: status $status, want $want"
  left=$(ls stop.mp4* 2>/dev/null)
  [ -z "$left" ] || fail "SIG$sig left files behind: $left"
  rm -f stop.mp4*
done

[ $failures -eq 0 ] && echo "capture video: all passed"
exit $((failures > 0))
