#!/usr/bin/env bash
# Checks an installed vex: ROOT is its prefix (/usr for the Debian package, or a
# staged tree's prefix). Every file in place; every program's --help, --version and
# wrong option; the desktop entry, metainfo and manual pages through their checkers;
# the show started from / under Xvfb showing its dialog, whose "www" button opens the
# installed page; and the capture tool rendering a still from the installed data,
# byte for byte the same as REFERENCE_CAPTURE (a capture program run beside the
# party.dat that was installed) when one is given.
# usage: check_installed.sh ROOT [REFERENCE_CAPTURE REFERENCE_FOLDER]
set -uo pipefail
root=$(realpath "$1") reference=${2:-} reference_dir=${3:-}
work=$(mktemp -d /tmp/vex-installed-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

programs="vex vex-datpack vex-3dsinfo vex-modelwriter vex-capture"

echo "== files"
desktop=$(grep -l '^Exec=vex$' "$root"/share/applications/*.desktop 2>/dev/null | head -1)
app_id=$(basename "${desktop:-none}" .desktop)
[ -n "$desktop" ] || fail "no desktop entry starting vex in $root/share/applications"
for file in share/vex/party.dat share/metainfo/"$app_id".metainfo.xml \
    share/man/man6/vex.6.gz share/doc/vex/README.md share/doc/vex/LICENSE \
    share/doc/vex/copyright share/doc/vex/index.html share/doc/vex/examples/model.txt; do
  [ -s "$root/$file" ] || fail "$file is missing"
done
for program in $programs; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is missing"
  [ "$program" = vex ] || [ -s "$root/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
for size in 48 64 128 256; do
  file "$root/share/icons/hicolor/${size}x$size/apps/vex.png" 2>/dev/null |
    grep -q "PNG image data, $size x $size" || fail "no ${size}x$size icon"
done
# Every picture the page shows is installed beside it.
for src in $(grep -o 'src="[^"]*"' "$root/share/doc/vex/index.html" | cut -d'"' -f2); do
  [ -s "$root/share/doc/vex/$src" ] || fail "the page shows $src, which is not installed"
done
# And every picture the README shows or links.
for src in $(grep -o '](docs/[^)]*\.png)' "$root/share/doc/vex/README.md" | sed 's/^](//; s/)$//'); do
  [ -s "$root/share/doc/vex/$src" ] || fail "the README shows $src, which is not installed"
done

echo "== --help, --version, a wrong option"
cd /
for program in $programs; do
  "$root/bin/$program" --help >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 0 ] || fail "$program --help: status $status"
  head -1 "$work/out" | grep -q "^usage: $program " || fail "$program --help: $(head -1 "$work/out")"
  [ ! -s "$work/err" ] || fail "$program --help wrote to standard error"
  "$root/bin/$program" --version >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 0 ] || fail "$program --version: status $status"
  grep -Eq "^$program \(vex\) [0-9]+\.[0-9]+\.[0-9]+$" "$work/out" || fail "$program --version: $(cat "$work/out")"
  "$root/bin/$program" --no-such-option >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 2 ] || fail "$program --no-such-option: status $status"
  [ ! -s "$work/out" ] || fail "$program --no-such-option wrote to standard output"
  grep -q "^usage: $program " "$work/err" || fail "$program --no-such-option: no usage on standard error"
  grep -q -- "--no-such-option" "$work/err" || fail "$program --no-such-option: the error does not name it"
done

echo "== desktop entry, metainfo, manual pages"
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" >"$work/out" 2>&1 ||
  { cat "$work/out" >&2; fail "appstreamcli validate"; }
for page in "$root"/share/man/man*/vex*; do
  man --warnings -l "$page" >"$work/out" 2>"$work/err"
  [ ! -s "$work/err" ] || { cat "$work/err" >&2; fail "man --warnings: $page"; }
  grep -q "^NAME" "$work/out" || fail "$page has no NAME section"
done

echo "== the dialog, started from /, and its www button"
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >> "%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cat >"$work/dialog.sh" <<'INNER'
set -uo pipefail
root=$1 work=$2
cd /
xdotool mousemove 1000 740  # out of the way: the dialog sees the pointer come in
PATH="$work/bin:$PATH" SDL_AUDIODRIVER=dummy "$root/bin/vex" >"$work/vex.out" 2>&1 &
pid=$!
dialog=""
for _ in $(seq 600); do  # up to a minute on a busy machine
  dialog=$(xdotool search --onlyvisible --name '^vazudadirurov \(hehehe\) to fest9$' 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
if [ -z "$dialog" ]; then
  echo "FAIL: no dialog" >&2; cat "$work/vex.out" >&2; kill $pid; exit 1
fi
echo "dialog up"
# The bottom row of buttons lies at y 151 to 175 of the dialog's 260 pixels: "xxx" from
# x 87 to 171, "www" from 171 to 255.
click() { xdotool mousemove --window "$dialog" "$1" "$2"; sleep 0.3; xdotool click 1; }
click 213 164
for _ in $(seq 300); do [ -s "$work/opened" ] && break; sleep 0.1; done
click 129 164
for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "FAIL: still running after xxx" >&2; kill $pid; exit 1; fi
wait $pid
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/dialog.sh" "$root" "$work"
status=$?
[ $status -eq 0 ] || fail "the show's dialog (status $status)"
page="file://$(realpath "$root/share/doc/vex/index.html")"
opened=$(cat "$work/opened" 2>/dev/null)
[ "$opened" = "$page" ] || fail "www opened \"$opened\", want $page"

echo "== a still from the installed data, taken in a folder without party.dat"
mkdir -p "$work/empty"
cd "$work/empty"
"$root/bin/vex-capture" --at 1500000 --out shots 2>"$work/err" || { cat "$work/err" >&2; fail "vex-capture"; }
file shots/1500000.png 2>/dev/null | grep -q "PNG image data, 640 x 480" || fail "no 640x480 still"
if [ -n "$reference" ]; then
  (cd "$reference_dir" && "$reference" --at 1500000 --out "$work/reference") ||
    fail "reference capture"
  cmp -s shots/1500000.png "$work/reference/1500000.png" ||
    fail "the installed show's still differs from the build's"
fi

if [ $failures -eq 0 ]; then echo "check_installed: every check passed"; else echo "check_installed: $failures checks failed"; fi
[ $failures -eq 0 ]
