#!/bin/sh
# Builds the content twice from scratch, in two fresh folders, and checks that
# both party.dat files are identical to each other and to the build's own.
#   reproducible.sh MAKE_PICTURES MAKE_MODELS MAKE_MUSIC DATPACK PACK_SCRIPT SEED BUILT_PARTY_DAT
set -eu
pictures=$1 models=$2 music=$3 datpack=$4 pack=$5 seed=$6 built=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2; do
  dir=$work/run$run
  "$pictures" "$dir"
  "$models" "$dir"
  "$music" "$dir"
  cmake -DDATPACK="$datpack" -DOUT="$dir/party.dat" \
        -DLISTS="$dir/pictures.list|$dir/models.list|$dir/music.list" \
        -DSEED="$seed" -DSOLID=OFF -P "$pack"
done
cmp "$work/run1/party.dat" "$work/run2/party.dat"
cmp "$work/run1/party.dat" "$built"
echo "party.dat reproduced: $(wc -c < "$built") bytes"
