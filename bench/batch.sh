#!/usr/bin/env bash
# Files a second from barimg --batch, beside the floor the file system sets
# (bench/file_floor.c writing the same files as -O does: a temporary file,
# then a rename) and zint --batch, all on the same 10,000 EAN-13 lines into
# one folder on tmpfs, in rounds of every command; prints the medians.
#   bench/batch.sh            five rounds
#   ROUNDS=9 LINES=20000 bench/batch.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build bench
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBARIMG_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target barimg >/dev/null
gcc -O2 -pthread bench/file_floor.c -o "$dir/file_floor"
barimg="$PWD/$dir/barimg"
floor="$PWD/$dir/file_floor"

# One folder on tmpfs, where the disk does not set the pace.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/barimg-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
out="$work/out"
rounds="${ROUNDS:-5}"
lines="${LINES:-10000}"
jobs=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')

# EAN-13 numbers with their check digits (ISO/IEC 15420: weights 1 and 3 from the left).
python3 - "$lines" > "$work/lines.txt" <<'PY'
import random, sys
random.seed(29)
for _ in range(int(sys.argv[1])):
    d = [random.randrange(10) for _ in range(12)]
    s = sum(x * (3 if i % 2 else 1) for i, x in enumerate(d))
    print("".join(map(str, d)) + str((10 - s % 10) % 10))
PY
# The files the floor writes: barimg's own.
mkdir -p "$work/source"
"$barimg" --batch "$work/lines.txt" -JAN -PNG -O "$work/source/{n:6}.png"

echo "machine: $(nproc) cores online, $jobs usable, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "folder: $(df -T "$work" | awk 'NR == 2 {print $2}'), $lines EAN-13 PNG files a run, $rounds rounds"

# Runs a command into an empty folder; prints its files a second.
rate() {
  rm -rf "$out" && mkdir "$out"
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  [ "$(find "$out" -type f | wc -l)" -eq "$lines" ] || { echo "$1 wrote $(find "$out" -type f | wc -l) files" >&2; exit 1; }
  python3 -c "print(round($lines / (($end - $start) / 1e9)))"
}
# The floor times its writing alone, after reading the files into memory.
floor_rate() {
  rm -rf "$out" && mkdir "$out"
  "$floor" "$work/source" "$out" "$1"
}

declare -A results
for round in $(seq "$rounds"); do
  results[barimg_1]+="$(rate "$barimg" --batch "$work/lines.txt" --jobs 1 -JAN -PNG -O "$out/{n:6}.png") "
  results[floor_1]+="$(floor_rate 1) "
  results[barimg_n]+="$(rate "$barimg" --batch "$work/lines.txt" -JAN -PNG -O "$out/{n:6}.png") "
  results[floor_n]+="$(floor_rate "$jobs") "
  results[zint]+="$(rate zint --batch -b EANX --filetype=png -i "$work/lines.txt" -o "$out/~~~~~~.png") "
done

median() { python3 -c "import statistics, sys; print(round(statistics.median(map(float, sys.argv[1:]))))" $1; }
b1=$(median "${results[barimg_1]}"); f1=$(median "${results[floor_1]}")
bn=$(median "${results[barimg_n]}"); fn=$(median "${results[floor_n]}")
z=$(median "${results[zint]}")
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
echo
printf '%-44s %10s %8s %s\n' "" "files/s" "ratio" "goal"
printf '%-44s %10s %8s %s\n' "barimg --batch --jobs 1" "$b1" "" ">= 20000"
printf '%-44s %10s %8s %s\n' "floor, 1 thread" "$f1" "$(ratio "$b1" "$f1")" ""
printf '%-44s %10s %8s %s\n' "barimg --batch (default: $jobs jobs)" "$bn" "" ""
printf '%-44s %10s %8s %s\n' "floor, $jobs threads" "$fn" "$(ratio "$bn" "$fn")" ">= 0.7"
printf '%-44s %10s %8s %s\n' "zint --batch" "$z" "$(ratio "$bn" "$z")" ">= 5"
echo "every round, files/s:"
for k in barimg_1 floor_1 barimg_n floor_n zint; do echo "  $k: ${results[$k]}"; done
