#!/usr/bin/env bash
# Whole-process and in-process speed of barimg, beside zint and the floors
# that process-per-run serving sets; prints medians and ratios.
#   bench/run.sh            everything (about a minute)
#   WRK_SECONDS=3 bench/run.sh   shorter CGI runs
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build bench
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBARIMG_TESTS=OFF -DBARIMG_BENCHMARKS=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
gcc -O2 -static bench/empty.c -o "$dir/empty_static"
gcc -O2 -static -nostdlib bench/empty_no_libc.c -o "$dir/empty_no_libc"
gcc -O2 -static bench/trivial_cgi.c -o "$dir/trivial.cgi"
barimg="$PWD/$dir/barimg"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "ldd barimg: $(ldd "$barimg" 2>&1 | tr -s ' \t\n' ' ')"

code128="BARIMG-CODE128-BENCHMARK-28C"   # 28 characters
# hyperfine times one command after the other, and a shared machine's speed drifts within the
# minute that takes: so the commands are timed in rounds, each round all of them, and the
# medians are of every round's runs together.
rounds="${ROUNDS:-10}"
in_rounds() {  # the results' file name, runs a round, then hyperfine's -n name command pairs
  local name=$1 runs=$2
  shift 2
  for round in $(seq "$rounds"); do
    hyperfine -N --warmup $((runs / 5 + 1)) --runs "$runs" --style none \
      --export-json "$work/${name}_$round.json" "$@" >/dev/null 2>>"$work/hyperfine.log"
  done
}
in_rounds processes 100 \
  -n empty "$dir/empty_static" \
  -n empty_no_libc "$dir/empty_no_libc" \
  -n barimg_ean13_png "$barimg -JAN 4901234567894 -PNG" \
  -n zint_ean13_png "zint --direct -b EANX -d 4901234567894 --filetype=png" \
  -n barimg_code128_png "$barimg -C128BC $code128 -PNG -C 2" \
  -n zint_code128_png "zint --direct -b CODE128 -d $code128 --filetype=png" \
  -n barimg_ean13_jpeg "$barimg -JAN 4901234567894 -JPG"

# Large images: 784 x 400 (zint's nearest, 8 pixels a module and 50 modules
# high, is 904 x 436 with its digits); and the largest image barimg draws,
# 4,900 x 6,847 pixels, just under 2^25.
in_rounds large 5 \
  -n barimg_large_png "$barimg -JAN 4901234567894 -PNG -D 8 -H 400" \
  -n barimg_large_jpeg "$barimg -JAN 4901234567894 -JPG -D 8 -H 400" \
  -n zint_large_png "zint --direct -b EANX -d 4901234567894 --filetype=png --scale=4 --height=50" \
  -n barimg_worst_png "$barimg -JAN 4901234567894 -PNG -D 50 -H 6847" \
  -n barimg_worst_jpeg "$barimg -JAN 4901234567894 -JPG -D 50 -H 6847"

echo
echo "== in process: encode, draw, encode the image (Google Benchmark) =="
"$dir/inprocess_benchmark" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(run_symbol|Benchmark|-)'

# CGI through lighttpd: barimg.cgi beside a static program that writes a fixed PNG.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# Not in a subshell, so that the server's PID reaches the cleanup.
serve() {  # cgi program; sets port
  port=$(free_port)
  BARIMG_WEB_ROOT="$PWD/web/www" BARIMG_CGI="$1" BARIMG_PORT="$port" \
    /usr/sbin/lighttpd -D -f web/lighttpd.conf >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done
}
seconds="${WRK_SECONDS:-10}"
for name in barimg trivial; do
  cgi="$PWD/$dir/$([ $name = barimg ] && echo barimg.cgi || echo trivial.cgi)"
  serve "$cgi"
  wrk -t 4 -c 16 -d "${seconds}s" "http://127.0.0.1:$port/cgi-bin/barimg.cgi?-JAN&4901234567894&-PNG" \
    > "$work/wrk_$name.txt"
done

echo
echo "== -C128 against zint's automatic Code 128, symbol widths over a random corpus =="
python3 bench/code128_lengths.py "$dir" "${LENGTH_CORPUS:-500}"

python3 - "$work" <<'PY'
import glob, json, re, statistics, sys
work = sys.argv[1]
times = {}
for name in sorted(glob.glob(f"{work}/processes_*.json")) + sorted(glob.glob(f"{work}/large_*.json")):
    for r in json.load(open(name))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
median = {k: statistics.median(t) * 1000 for k, t in times.items()}
print("\n== whole process, median of %d+ runs in rounds (hyperfine -N) ==" % min(len(t) for t in times.values()))
for k, v in median.items():
    print(f"  {k:22s} {v:7.3f} ms")
def ratio(a, b, goal):
    r = median[a] / median[b]
    print(f"  {a} / {b}: {r:.2f}  (goal {goal})")
print("\n== ratios ==")
ratio("barimg_ean13_png", "zint_ean13_png", "<= 0.5")
ratio("barimg_code128_png", "zint_code128_png", "<= 0.5")
ratio("barimg_large_png", "zint_large_png", "<= 0.4")
ratio("barimg_large_jpeg", "zint_large_png", "<= 0.4")
ratio("empty", "empty_no_libc", "for information")
ratio("barimg_ean13_png", "empty", "for information")
ratio("barimg_code128_png", "empty", "for information")
ratio("barimg_ean13_jpeg", "barimg_ean13_png", "for information")
print(f"  barimg_worst_png: {median['barimg_worst_png']:.0f} ms  (goal <= 250)")
print(f"  barimg_worst_jpeg: {median['barimg_worst_jpeg']:.0f} ms  (goal <= 400)")

def wrk(name):
    text = open(f"{work}/wrk_{name}.txt").read()
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
    non2xx = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", text)
    sock = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
    errors = (int(non2xx.group(1)) if non2xx else 0) + (sum(map(int, sock.groups())) if sock else 0)
    return rps, errors
b, t = wrk("barimg"), wrk("trivial")
print("\n== CGI through lighttpd, wrk -c 16 ==")
print(f"  barimg.cgi   {b[0]:9.0f} requests/s, {b[1]} errors")
print(f"  trivial CGI  {t[0]:9.0f} requests/s, {t[1]} errors")
print(f"  barimg.cgi / trivial: {b[0] / t[0]:.2f}  (goal >= 0.7, no errors)")
PY

echo
bash bench/web.sh "$dir"
