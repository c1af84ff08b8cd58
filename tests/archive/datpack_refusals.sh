#!/usr/bin/env bash
# datpack on a file that is no archive: an empty file, a few bytes of text, a named
# pipe (which must not block the open). Each gives one line on standard error that
# names the tool and the cause, and status 1, at once.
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
[ $failures -eq 0 ] && echo "datpack refuses every non-archive with one line"
[ $failures -eq 0 ]
