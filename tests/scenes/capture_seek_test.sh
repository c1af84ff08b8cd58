#!/bin/sh
# capture --at draws only the frames it writes; the stills must be the very
# bytes of a run that draws every frame (--draw-all), at positions in every
# scene: first and last frames of spans, and the last frame of the show.
#   capture_seek_test.sh CAPTURE --make MAKE_SCENE_ARCHIVE | --archive PARTY_DAT
set -u
capture=$1
work=$(mktemp -d /tmp/vex-capture-seek-XXXXXX)
trap 'rm -rf "$work"' EXIT
case $2 in
  --make) "$3" "$work/party.dat" || exit 1 ;;
  --archive) ln -s "$(realpath "$3")" "$work/party.dat" || exit 1 ;;
  *) echo "usage: $0 CAPTURE --make MAKER | --archive FILE" >&2; exit 2 ;;
esac
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Scene 1 from 1,360,000, 2 from 5,386,500, 3 from 6,807,176, 4 from
# 9,599,312, 5 from 18,126,944 to the end at 30,259,396; at 10 frames per
# second a frame is 17,640 bytes. 30,259,000 lies after the last frame.
at=1360000,3300000,5386000,5386500,6000000,6807176,8000000,9599312,12000000,16000000
at=$at,18126944,22500000,27800000,29500000,30259000
"$capture" --at $at --out seek --fps 10 2>err1 || fail "seeking run failed: $(tail -1 err1)"
"$capture" --at $at --out full --fps 10 --draw-all 2>err2 || fail "full run failed: $(tail -1 err2)"
for p in $(echo $at | tr , ' '); do
  [ -f "seek/$p.png" ] || { fail "seek/$p.png missing"; continue; }
  cmp -s "seek/$p.png" "full/$p.png" || fail "$p.png differs between seeking and drawing every frame"
done

[ $failures -eq 0 ] && echo "capture seek: all passed"
exit $((failures > 0))
