#!/usr/bin/env bash
# Builds barimg in build/ (installing what the build needs first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
# The tests need GoogleTest, which scripts/test.sh installs and turns on.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBARIMG_TESTS=OFF "$@" >/dev/null
cmake --build build -j "$(nproc)"
