#!/usr/bin/env bash
# datpack against an independent reader (unar/lsar), or, given FIXTURES_DIR, against
# the real archives made by real archivers there. Usage: datpack_oracle.sh DATPACK
# [FIXTURES_DIR]. Archives that datpack writes must pass lsar's CRC test and extract
# byte-exact with unar; everything datpack extracts, from its own archives or the
# fixtures, must equal the originals; bad input must give a one-line error and a
# non-zero status.
set -u
datpack=$(realpath "$1")
[ -x "$datpack" ] || { echo "no datpack at $1" >&2; exit 1; }
fixtures=${2:+$2/rar}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# expect_error CMD...: non-zero status and exactly one line on standard error.
expect_error() {
  if "$@" >"$work/out" 2>"$work/err"; then fail "succeeded: $*"; return; fi
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one error line: $* -> $(cat "$work/err")"
}

cd "$work"
if [ -z "$fixtures" ]; then
mkdir -p src/xxx/sub
seq 1 40000 >src/xxx/numbers.txt
head -c 120000 /dev/urandom >src/xxx/noise.bin
: >src/xxx/empty.txt
printf 'mask\n' >src/xxx/sub/mask_a.tga
cd src

# --- plain archives: the independent reader checks headers, CRCs and bytes
"$datpack" pack --plain ../plain.rar xxx/numbers.txt xxx/noise.bin xxx/empty.txt 'xxx\sub\mask_a.tga=xxx/sub/mask_a.tga' || fail "pack --plain"
"$datpack" pack --plain --solid ../solid.rar xxx/numbers.txt xxx/noise.bin || fail "pack --solid"
"$datpack" pack --plain --store ../store.rar xxx/numbers.txt || fail "pack --store"
cd ..
for a in plain.rar solid.rar store.rar; do
  lsar -t "$a" >"lsar-$a.txt" 2>&1 || fail "lsar -t $a: $(cat "lsar-$a.txt")"
done
"$datpack" list store.rar | grep -q '0x30 0x8080  xxx\\numbers.txt' || fail "--store did not store"
grep -q 'xxx/sub/mask_a.tga' lsar-plain.rar.txt || fail "lsar does not see the backslash path as folders"
unar -q -D -o unar-plain plain.rar >/dev/null 2>&1 || fail "unar plain.rar"
for f in numbers.txt noise.bin empty.txt sub/mask_a.tga; do
  cmp -s "src/xxx/$f" "unar-plain/xxx/$f" || fail "unar: xxx/$f differs"
done

# --- scrambled archives: descrambled they are the same plain archive
(cd src && "$datpack" pack --seed 0x12345678 ../party.dat xxx/numbers.txt xxx/noise.bin xxx/empty.txt 'xxx\sub\mask_a.tga=xxx/sub/mask_a.tga') || fail "pack scrambled"
[ "$(head -c 4 party.dat | od -An -tx1 | tr -d ' ')" = "78563412" ] || fail "seed not in bytes 0..3"
if lsar party.dat >/dev/null 2>&1 && lsar party.dat 2>/dev/null | grep -q numbers; then fail "scrambled archive readable as plain"; fi
"$datpack" descramble party.dat descrambled.rar || fail "descramble"
cmp -s descrambled.rar plain.rar || fail "descrambled archive differs from the plain one"
(cd src && "$datpack" pack --store ../default.dat xxx/numbers.txt) || fail "pack with the default seed"
[ "$(head -c 4 default.dat)" != "RE~^" ] || fail "default seed gives the old-format lead-in"

# --- datpack reads both kinds through the show's lookup
for a in party.dat plain.rar; do
  "$datpack" list "$a" >list.txt || fail "list $a"
  grep -q 'xxx\\numbers.txt' list.txt || fail "list $a lacks xxx\\numbers.txt"
  "$datpack" extract "$a" 'XXX\NUMBERS.TXT' >numbers.out || fail "extract to stdout from $a"
  cmp -s numbers.out src/xxx/numbers.txt || fail "extract $a: numbers.txt differs"
  "$datpack" extract "$a" 'xxx\noise.bin' noise.out || fail "extract to file from $a"
  cmp -s noise.out src/xxx/noise.bin || fail "extract $a: noise.bin differs"
  rm -rf all && "$datpack" extract-all "$a" all || fail "extract-all $a"
  for f in numbers.txt noise.bin empty.txt sub/mask_a.tga; do
    cmp -s "src/xxx/$f" "all/xxx/$f" || fail "extract-all $a: xxx/$f differs"
  done
done
"$datpack" extract solid.rar 'xxx\noise.bin' noise.solid || fail "extract from a solid archive"
cmp -s noise.solid src/xxx/noise.bin || fail "solid extract differs"

# --- bad input: one line, non-zero, nothing written
expect_error "$datpack" list missing.dat
expect_error "$datpack" list src/xxx/numbers.txt
expect_error "$datpack" extract party.dat 'xxx\numbers'
expect_error "$datpack" extract party.dat nothing.txt out.txt
[ -e out.txt ] && fail "extract of an absent member wrote its output"
cp party.dat keep.dat
expect_error "$datpack" pack keep.dat src/xxx/numbers.txt src/xxx/missing.bin
cmp -s keep.dat party.dat || fail "failed pack changed the existing archive"
expect_error "$datpack" pack --seed 0x5E7E4552 bad.dat src/xxx/numbers.txt  # "RE~^"
expect_error "$datpack" pack --seed 0x21726152 bad.dat src/xxx/numbers.txt  # "Rar!"
expect_error "$datpack" pack bad.dat a=src/xxx/numbers.txt A=src/xxx/noise.bin
[ -e bad.dat ] && fail "refused pack wrote its output"
ls ./*.tmp-* >/dev/null 2>&1 && fail "temporary files left behind"
mkdir -p jail
"$datpack" pack --store evil.dat '..\escape.txt=src/xxx/numbers.txt' 'ok.txt=src/xxx/numbers.txt' || fail "pack evil names"
if "$datpack" extract-all evil.dat jail 2>/dev/null; then fail "extract-all accepted a name leaving its folder"; fi
[ -e escape.txt ] && fail "extract-all wrote outside its folder"
[ -e jail/ok.txt ] || fail "extract-all skipped the safe member"

else
# --- real archives: every member of version 20 extracts byte-exact through datpack;
# members packed with the older 1.5 method are refused (the decoder reads only 2.0)
while IFS=$'\t' read -r archive name packed size version method flags crc offset; do
  dir="fixture-${archive%.rar}"
  [ -d "$dir" ] || "$datpack" extract-all "$fixtures/$archive" "$dir" 2>/dev/null
  path=${name//\\//}
  expected="$fixtures/expected/${archive%.rar}/$path"
  [ "$name" = "????.txt" ] && expected="$fixtures/expected/${archive%.rar}/тест.txt"
  if [ "$version" = 20 ]; then
    cmp -s "$expected" "$dir/$path" || fail "fixture $archive: $name differs"
  else
    [ -e "$dir/$path" ] && fail "fixture $archive: $name (version $version) was extracted"
  fi
done <"$fixtures/MANIFEST.tsv"
[ -d fixture-r20_sharp_m5/exe ] || fail "directory entries not created"
[ -d fixture-r3_stored_libarchive/testemptydir ] || fail "empty directory entry not created"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "datpack oracle: all checks passed"
