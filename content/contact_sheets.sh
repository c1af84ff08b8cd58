#!/usr/bin/env bash
# Contact sheets of the whole show: one frame per second of soundtrack, from
# the first heard byte to the end, laid out in sheets of 8 x 6 frames with
# each frame's position under it, so the whole show can be judged at a glance.
#
#   content/contact_sheets.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR (default build/release) must hold the built capture tool and
# party.dat; OUT_DIR (default docs) receives contact-sheet-1.png, -2.png, ...
# One headless run of the show up to its last second, drawing only the frames
# it keeps: about 15 s.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
out=${2:-$here/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The show's start, end and byte rate, from the one header that holds them.
constant() { sed -n "s/.*constexpr int $1 = \([0-9]*\);.*/\1/p" "$here/timeline/show.h"; }
start=$(constant kMusicStartPos)
end=$(constant kShowEndPos)
rate=$(constant kBytesPerSecond)
[ -n "$start" ] && [ -n "$end" ] && [ -n "$rate" ] || { echo "contact_sheets: cannot read timeline/show.h" >&2; exit 1; }

capture="$build/tools/capture/capture"
[ -x "$capture" ] || { echo "contact_sheets: no capture tool in $build (build it first)" >&2; exit 1; }
[ -f "$build/party.dat" ] || { echo "contact_sheets: no party.dat in $build (build it first)" >&2; exit 1; }
command -v montage > /dev/null || { echo "contact_sheets: montage (ImageMagick) is missing: run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

positions=()
for ((p = start; p < end; p += rate)); do positions+=("$p"); done
(cd "$build" && "$capture" --at "$(IFS=,; echo "${positions[*]}")" --out "$work" --size 160x120)

# A font that fontconfig knows, since ImageMagick's own default may be absent.
font=()
if command -v fc-match > /dev/null; then font=(-font "$(fc-match -f '%{file}' sans)"); fi

per_sheet=48
sheet=0
rm -f "$out"/contact-sheet-*.png
for ((i = 0; i < ${#positions[@]}; i += per_sheet)); do
  sheet=$((sheet + 1))
  args=()
  for p in "${positions[@]:i:per_sheet}"; do
    seconds=$(( (p - start) / rate ))
    args+=(-label "$(printf '%d:%02d  %d' $((seconds / 60)) $((seconds % 60)) "$p")" "$work/$p.png")
  done
  # 256 colours keep a sheet near half a megabyte and show the frames well enough.
  montage "${args[@]}" "${font[@]}" -tile 8x -geometry +3+3 -background '#202020' -fill '#d0d0d0' \
    -pointsize 10 -colors 256 "PNG8:$out/contact-sheet-$sheet.png"
  echo "contact_sheets: $out/contact-sheet-$sheet.png"
done
