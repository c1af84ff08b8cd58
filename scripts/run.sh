#!/usr/bin/env bash
# Installs what is missing, builds the show and starts it from a folder that
# holds party.dat (the startup dialog comes first).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)"
if [ ! -x build/release/shell/vex ]; then
  echo "run: the show itself is not built yet" >&2
  exit 1
fi
cd build/release && exec ./shell/vex
