#!/usr/bin/env bash
# The show as a new user runs it, under Xvfb: the real executable started in a folder
# holding the scene tests' archive (every slot's picture a flat colour of its own, small
# models, a LAME-encoded soundtrack) with a plain magenta loading picture. Cases:
# windowed mode played for a few seconds, showing the loading picture and then scene 1,
# and ended with Escape; "xxx"; the dialog's close box; a fullscreen mode the display
# cannot take, answered with Yes; an archive without the soundtrack, played to its end
# (with time running 20 times faster for the program); a missing party.dat.
# usage: e2e_show.sh VEX DATPACK WM_CLOSE MAKE_SCENE_ARCHIVE
set -euo pipefail
vex=$1 datpack=$2 wmclose=$3 make_archive=$4
work=$(mktemp -d /tmp/vex-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The entry points are exported under their plain names.
for name in IntroProc AboutProc LoadImageFile Load3dsFile; do
  nm -D --defined-only "$vex" | grep -q " $name\$" || { echo "FAIL: $name is not exported" >&2; exit 1; }
done

mkdir -p "$work/show" "$work/nothing" "$work/silent"
cd "$work/show"
# The scene tests' archive with a 40-second soundtrack: the show starts 7.7 seconds
# into it, so the tone lasts as long as any case here watches. Its loading picture is
# swapped for plain magenta, a colour no frame of scene 1 has, and the rest repacked.
"$make_archive" scenes.dat 40
"$datpack" extract-all scenes.dat members
convert -size 512x256 xc:magenta -type TrueColor -depth 8 -compress none members/xxx/loading0.tga
(cd members && find . -type f -printf '%P\n' | sort | xargs "$datpack" pack ../party.dat >/dev/null)
(cd members && find . -type f ! -name velmasto.mp3 -printf '%P\n' | sort |
  xargs "$datpack" pack ../../silent/party.dat >/dev/null)
rm -rf scenes.dat members

# The flat colour of a slot's picture in that archive, as "r g b".
slot_color() { echo "$((20 + $1 * 37 % 101)) $((20 + $1 * 71 % 101)) $((20 + $1 * 113 % 101))"; }
# Scene 1's background (slot 2) at opacity 0.7 over the black clear.
background=$(slot_color 2 | awk '{ printf "%d %d %d", $1 * 0.7 + 0.5, $2 * 0.7 + 0.5, $3 * 0.7 + 0.5 }')

cat > "$work/cases.sh" <<'INNER'
set -uo pipefail
vex=$1 wmclose=$2 work=$3 background=$4
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Scene 1 until its closing fade: the background across y 66 to 386, covered in the
# top and bottom quarters by the black overlay's opaque bands. Each probe is
# "x y r g b what", away from the model in the middle, the band edges and the
# rectangles of the pictures that cut in from 7 seconds on (a blink between them only
# costs one more look); the loading picture, magenta all over, fails every one.
SCENE1_PROBES="100 320 $background background
560 300 $background background
100 90 0 0 0 overlay-over-background
500 420 0 0 0 overlay-below-background"

# Takes a picture of window $1 and compares it with SCENE1_PROBES, 8 levels of
# tolerance a channel; sets probed to what was seen.
scene1_seen() {
  local x y r g b what got ok=0
  probed=""
  import -silent -window "$1" -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || { probed="no picture"; return 1; }
  while read -r x y r g b what; do
    got=$(od -An -tu1 -j $(((y * 640 + x) * 3)) -N3 "$work/shot.rgb" | xargs)
    probed="$probed $what ($x, $y) $got, want $r $g $b;"
    awk -v g="$got" -v w="$r $g $b" 'BEGIN {
      n = split(g, a, " "); split(w, e, " ")
      if (n != 3) exit 1
      for (i = 1; i <= 3; i++) if (a[i] - e[i] > 8 || e[i] - a[i] > 8) exit 1
    }' || ok=1
  done <<<"$SCENE1_PROBES"
  return $ok
}

# Waits up to $2 tenths of a second for a visible window whose title matches the
# regular expression $1; prints its id. Windows get 30 s to come and programs 20 s to
# end: a busy machine with software GL can take that long, and a wait that ends on
# its condition costs nothing more when the machine is quick.
find_window() {
  local id=""
  for _ in $(seq "$2"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to $2 tenths of a second for process $1 to end; sets status.
wait_end() {
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; status=$?; return 0; }
    sleep 0.1
  done
  kill "$1" 2>/dev/null; wait "$1" 2>/dev/null
  status=timeout
  return 1
}

# Starts the show in folder $1, through the command and arguments after it if any;
# sets pid and dialog.
start() {
  cd "$1"
  shift
  rm -f "$work/audio.raw"
  xdotool mousemove 1000 740  # out of the way: each new window sees the pointer come in
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "$@" "$vex" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  dialog=$(find_window "^vazudadirurov \\(hehehe\\) to fest9$" 300) || {
    fail "$1: no dialog"
    xwininfo -root -tree | grep -v "has no name" >&2
    cat "$work/err.txt" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  }
}

# Clicks the startup dialog at pixel (x, y) of its client area. The pointer moves
# there first and rests a moment, so the program has seen it arrive before the press.
click() {
  xdotool mousemove --window "$dialog" "$1" "$2"
  sleep 0.3
  xdotool click 1
}

# Mode buttons lie 260 pixels wide at y 70, 90, 109, 128 (20 high); the bottom row at y 151.
WINDOWED_Y=138 MODE640_Y=80 XXX_X=129 BOTTOM_Y=164

echo "== windowed mode, Escape"
if start "$work/show"; then
  geometry=$(xdotool getwindowgeometry "$dialog" | grep Geometry | awk '{print $2}')
  [ "$geometry" = "260x179" ] || fail "dialog is $geometry"
  # One pixel of the screen, away from the dialog, filmed from before the click: the
  # loading picture is up only while the show loads.
  ffmpeg -loglevel error -f x11grab -framerate 60 -video_size 640x480 -i "$DISPLAY+0,0" -t 3 \
    -vf crop=1:1:500:400 -f rawvideo -pix_fmt rgb24 -y "$work/pixel.rgb" </dev/null &
  filming=$!
  sleep 0.5
  click 100 $WINDOWED_Y
  if show=$(find_window "^zuvaz, ivavuv, ariva\\.\\.\\.$" 300); then
    started=$(date +%s.%N)
    wait "$filming"
    loading=$(od -An -tu1 -w3 -v "$work/pixel.rgb" |
      awk '$1 > 200 && $2 < 60 && $3 > 200 { n++ } END { print n + 0 }')
    echo "loading picture: on screen in $loading of $(($(stat -c %s "$work/pixel.rgb") / 3)) filmed frames"
    [ "$loading" -gt 0 ] || fail "the loading picture was never on the screen"
    geometry=$(xdotool getwindowgeometry "$show" | grep Geometry | awk '{print $2}')
    [ "$geometry" = "640x480" ] || fail "display window is $geometry"
    [ -z "$(xdotool search --onlyvisible --name vazudadirurov 2>/dev/null || true)" ] ||
      fail "the dialog is still there"
    # Software GL on a busy machine may take a while to reach the first frames: look
    # again until scene 1 is there, for up to 20 seconds.
    seen=no give_up=$((SECONDS + 20))
    while [ $SECONDS -lt $give_up ]; do
      scene1_seen "$show" && { seen=yes; break; }
      sleep 0.5
    done
    echo "scene 1: $seen, $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after the display window"
    [ $seen = yes ] || fail "scene 1 not drawn:$probed"
    sleep 1
    # No window manager: the keyboard goes where the focus was put, or else to the
    # window under the pointer; both point at the display window.
    xdotool mousemove --window "$show" 320 240
    xdotool windowfocus --sync "$show"
    sleep 0.2
    xdotool key Escape
    pressed=$(date +%s.%N)
    wait_end "$pid" 200 || fail "still running 20 s after Escape"
    [ "$status" = 0 ] || fail "status $status after Escape"
    bytes=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
    loud=$(tr -d '\000' <"$work/audio.raw" | wc -c)
    expected=$(awk -v a="$started" -v b="$pressed" 'BEGIN { printf "%d", (b - a) * 176400 }')
    echo "audio: $bytes bytes written, $loud not zero, about $expected expected"
    awk -v n="$bytes" -v e="$expected" 'BEGIN { exit !(n > e * 0.7 && n < e * 1.3 + 100000) }' ||
      fail "audio length $bytes does not match the time run"
    awk -v l="$loud" -v n="$bytes" 'BEGIN { exit !(l > n / 2) }' || fail "audio is silent"
  else
    fail "no display window"; kill "$pid"; wait "$pid"
  fi
fi

echo "== xxx"
if start "$work/show"; then
  click $XXX_X $BOTTOM_Y
  wait_end "$pid" 200 || fail "xxx: still running"
  [ "$status" = 0 ] || fail "xxx: status $status"
  [ ! -e "$work/audio.raw" ] || fail "xxx: the show started"
fi

echo "== close box"
if start "$work/show"; then
  "$wmclose" "$dialog"
  wait_end "$pid" 200 || fail "close box: still running"
  [ "$status" = 0 ] || fail "close box: status $status"
  [ ! -e "$work/audio.raw" ] || fail "close box: the show started"
fi

echo "== fullscreen mode the display lacks, Yes, then the display window's close box"
if start "$work/show"; then
  click 100 $MODE640_Y
  if question=$(find_window "morvane by ketrilo" 300); then
    xdotool mousemove --window "$question" 20 20
    xdotool windowfocus --sync "$question"
    sleep 0.2
    xdotool key Return
    if show=$(find_window "^zuvaz, ivavuv, ariva\\.\\.\\.$" 300); then
      sleep 1
      "$wmclose" "$show"
      wait_end "$pid" 200 || fail "fullscreen: still running after closing"
      [ "$status" = 0 ] || fail "fullscreen: status $status"
    else
      fail "fullscreen: no display window after Yes"; kill "$pid"; wait "$pid"
    fi
  else
    fail "fullscreen: no question (the display may offer 640x480)"; kill "$pid"; wait "$pid"
  fi
fi

echo "== no soundtrack: the show runs on silently and ends by itself"
# The position runs on at 176,400 bytes a second from byte 1,360,000 to the end at
# 30,259,396: 164 seconds, 8 with the program's clocks and sleeps 20 times faster.
if start "$work/silent" faketime -f "+0 x20"; then
  click 100 $WINDOWED_Y
  clicked=$SECONDS
  if wait_end "$pid" 900; then
    [ "$status" = 0 ] || fail "no soundtrack: status $status at the end"
    ran=$((SECONDS - clicked))
    echo "no soundtrack: ended by itself $ran s after the click"
    [ $ran -ge 5 ] || fail "no soundtrack: ended after $ran s, before the end of the show"
  else
    fail "no soundtrack: still running 90 s after the click"
  fi
  grep -qF 'vex: soundtrack xxx\velmasto.mp3 missing; the show runs silent' "$work/err.txt" ||
    fail "no soundtrack: not said: $(cat "$work/err.txt")"
fi

echo "== missing party.dat"
if start "$work/nothing"; then
  click 100 $WINDOWED_Y
  if box=$(find_window "^ERROR" 300); then
    xdotool mousemove --window "$box" 20 20
    xdotool windowfocus --sync "$box"
    sleep 0.2
    xdotool key Return
    wait_end "$pid" 200 || fail "missing archive: still running"
    [ "$status" != 0 ] || fail "missing archive: status 0"
    grep -q "party.dat" "$work/err.txt" || fail "missing archive: not named"
  else
    fail "missing archive: no message box"; xwininfo -root -tree | grep -v "has no name" >&2; cat "$work/err.txt" >&2; kill "$pid"; wait "$pid"
  fi
fi

exit $failures
INNER

# -noreset: the server must not restart between cases, when the last program left.
xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$work/cases.sh" "$vex" "$wmclose" "$work" "$background"
