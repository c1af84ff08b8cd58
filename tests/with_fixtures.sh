#!/bin/sh
# Runs a test that reads the fixture folder, or, when the folder is not there, says so
# in one line and exits with 77, which CTest reports as skipped.
# usage: with_fixtures.sh FIXTURE_DIR COMMAND [ARG...]
dir=$1
shift
if [ ! -d "$dir" ]; then
  echo "skipped: no fixture folder at $dir (configure with -DVEX_FIXTURES_DIR=DIR)"
  exit 77
fi
exec "$@"
