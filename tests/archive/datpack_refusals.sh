#!/usr/bin/env bash
# datpack on a file that is no archive: an empty file, a few bytes of text, a named
# pipe (which must not block the open). Each gives one line on standard error that
# names the tool and the cause, and status 1, at once. And bad command lines: a line
# naming what is wrong, the usage, and status 2.
# usage: datpack_refusals.sh DATPACK
set -uo pipefail
datpack=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
: >empty.dat
printf 'not an archive at all\n' >text.dat
mkfifo pipe.dat
failures=0
for case in "empty.dat:the file is empty" "text.dat:not an archive" "pipe.dat:not a regular file"; do
  file=${case%%:*} cause=${case#*:}
  timeout 10 "$datpack" list "$file" >out.txt 2>err.txt
  status=$?
  lines=$(wc -l <err.txt)
  if [ $status -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^datpack: .*$file.*$cause" err.txt; then
    echo "FAIL: datpack list $file: status $status, standard error:" >&2
    cat err.txt >&2
    failures=$((failures + 1))
  fi
done
for case in "pack --level 0 out.dat text.dat:level \"0\" is not 1 to 9" \
  "pack --seed x out.dat text.dat:seed \"x\" is not a 32-bit number" \
  "pack --level:--level needs a value" "pack --fast out.dat text.dat:unknown option --fast" \
  "unpack text.dat:unknown command unpack"; do
  args=${case%%:*} reason=${case#*:}
  # shellcheck disable=SC2086  # the arguments are words
  "$datpack" $args >out.txt 2>err.txt
  status=$?
  if [ $status -ne 2 ] || [ "$(head -1 err.txt)" != "datpack: $reason" ] ||
    ! grep -q "^usage: datpack " err.txt || [ -e out.dat ]; then
    echo "FAIL: datpack $args: status $status, standard error:" >&2
    cat err.txt >&2
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "datpack refuses every non-archive with one line, bad arguments with status 2"
[ $failures -eq 0 ]
