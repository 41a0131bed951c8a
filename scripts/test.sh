#!/usr/bin/env bash
# Builds barimg with its tests and runs them all.
#   scripts/test.sh             the release build, in build/
#   scripts/test.sh --sanitize  everything under AddressSanitizer and UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DBARIMG_SANITIZE=ON)
fi
scripts/deps.sh build test
# playwright-core drives Debian's Chromium; it downloads no browser of its own.
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cmake -S . -B "$dir" "${flags[@]}" -DBARIMG_TESTS=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure
