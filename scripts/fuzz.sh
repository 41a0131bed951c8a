#!/usr/bin/env bash
# Fuzzes the run driver and the web answer in process with libFuzzer for SECONDS (default 60),
# starting from fuzz/corpus; any crash, leak, sanitizer report or hang fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/deps.sh build fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBARIMG_FUZZ=ON -DBARIMG_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target driver_fuzzer
# The corpus grows in a scratch copy; the log and any crash file live beside it, not in it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp fuzz/corpus/* "$work/corpus/"
cd "$work"
"$OLDPWD/build-fuzz/driver_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work/corpus" 2>"$work/log" || { tail -50 "$work/log"; exit 1; }
grep -E '^stat::number_of_executed_units|^Done' "$work/log"
