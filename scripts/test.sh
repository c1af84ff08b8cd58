#!/usr/bin/env bash
# Installs what is missing, builds both flavours and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests

jobs=$(nproc)

echo "== optimised build" >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=ON -DVEX_BENCH=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs" -LE fuzz

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)" >&2
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEX_SANITIZE=ON -DVEX_TESTS=ON -DVEX_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan --output-on-failure -j"$jobs" -LE heavy

# The tests that read the real RAR and 3DS files run only where that folder is.
fixtures=$(sed -n 's/^VEX_FIXTURES_DIR:PATH=//p' build/release/CMakeCache.txt)
if [ -d "$fixtures" ]; then
  echo "fixture tests: ran, with the fixture folder $(realpath "$fixtures")"
else
  echo "fixture tests: skipped, no fixture folder at $(realpath -m "$fixtures")" \
    "(configure with -DVEX_FIXTURES_DIR=DIR to name one)"
fi
