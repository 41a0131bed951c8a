#!/usr/bin/env bash
# Requests per second and CPU per request of barimg.cgi served four ways, all on loopback
# with bounded wrk runs: CGI under lighttpd (a process per request), FastCGI under lighttpd
# (mod_fastcgi's pool), FastCGI pools of spawn-fcgi behind nginx (every request another
# EAN-13, so each reaches a pool; at 64 connections and at 300), nginx cache hits, and the
# pools behind nginx with its cache off. Then the memory of a FastCGI pool over 100,000 requests of mixed sizes.
#   bench/web.sh BUILD_DIR        (WRK_SECONDS=10, WRK_CONNECTIONS=64 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
cgi="$build/barimg.cgi"
seconds="${WRK_SECONDS:-10}"
# 64 connections keep even nginx's cache hits bound by CPU rather than by round trips;
# CGI and FastCGI give the same rates at 16.
connections="${WRK_CONNECTIONS:-64}"
# On tmpfs where there is one: nginx writes every cache miss to its cache, and this is to
# measure the servers rather than the machine's disk.
work=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; sleep 0.2; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$1/" && return; sleep 0.05; done; }
# Clock ticks of CPU of these processes and their reaped children.
cpu_ticks() { local t=0; for p in "$@"; do [ -r "/proc/$p/stat" ] && t=$((t + $(awk '{print $14+$15+$16+$17}' "/proc/$p/stat"))); done; echo "$t"; }
descendants() { local out="$1"; for c in $(pgrep -P "$1" || true); do out+=" $(descendants "$c")"; done; echo "$out"; }

# A different valid EAN-13 for every request, so that each is a cache miss and reaches a pool:
# 490, the wrk thread's number, eight digits of its counter, and the check digit.
cat > "$work/unique.lua" <<'LUA'
local threads = 0
function setup(thread) threads = threads + 1; thread:set("id", threads) end
local n
function init(args) n = id * 100000000 end
request = function()
  n = n + 1
  local digits = string.format("490%09d", n)
  local sum = 0
  for i = 1, 12 do sum = sum + tonumber(digits:sub(i, i)) * (i % 2 == 0 and 3 or 1) end
  return wrk.format("GET", "/cgi-bin/barimg.cgi?-JAN&" .. digits .. (10 - sum % 10) % 10 .. "&-PNG")
end
LUA
small="/cgi-bin/barimg.cgi?-JAN&4901234567894&-PNG"

# name, port, pids to account, wrk extra arguments
measure() {
  local name=$1 port=$2 pidlist=$3; shift 3
  local before after
  before=$(cpu_ticks $pidlist)
  wrk -t 4 -c "$connections" -d "${seconds}s" "$@" > "$work/wrk_$name.txt"
  after=$(cpu_ticks $pidlist)
  python3 - "$name" "$work/wrk_$name.txt" "$before" "$after" "$(getconf CLK_TCK)" <<'PY'
import re, sys
name, path, before, after, hz = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
text = open(path).read()
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
total = int(re.search(r"(\d+) requests in", text).group(1))
bad = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", text)
sock = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
errors = (int(bad.group(1)) if bad else 0) + (sum(map(int, sock.groups())) if sock else 0)
cpu_ms = (after - before) * 1000 / hz / max(total, 1)
print(f"  {name:24s} {rps:9.0f} requests/s  {cpu_ms:6.3f} ms CPU per request (server side)  {errors} errors")
open(f"{path}.rps", "w").write(str(rps))
PY
}

echo "== barimg.cgi on loopback, wrk -c $connections for ${seconds} s each =="
port=$(free_port)
BARIMG_WEB_ROOT="$PWD/web/www" BARIMG_CGI="$cgi" BARIMG_PORT="$port" /usr/sbin/lighttpd -D -f web/lighttpd.conf &
pids+=($!); wait_port "$port"
measure cgi_lighttpd "$port" "${pids[-1]}" "http://127.0.0.1:$port$small"
kill "${pids[-1]}"

port=$(free_port)
BARIMG_WEB_ROOT="$PWD/web/www" BARIMG_CGI="$cgi" BARIMG_PORT="$port" BARIMG_SOCKET="$work/barimg.socket" \
  /usr/sbin/lighttpd -D -f web/lighttpd-fastcgi.conf &
lighttpd_fcgi=$!; pids+=($lighttpd_fcgi); wait_port "$port"
measure fastcgi_lighttpd "$port" "$lighttpd_fcgi $(descendants $lighttpd_fcgi)" "http://127.0.0.1:$port$small"

# Two spawn-fcgi pools of four behind nginx, each on a Unix socket as web/nginx.conf has them.
pools=""; pool_pids=""
for i in 1 2; do
  spawn-fcgi -s "$work/pool$i.socket" -F 4 -P "$work/pool$i.pid" -- "$cgi" >/dev/null
  pool_pids+=" $(tr '\n' ' ' < "$work/pool$i.pid")"
  pools+="server unix:$work/pool$i.socket; "
done
pids+=($pool_pids)
port=$(free_port)
mkdir -p "$work/nginx"
sed -e "s|@STATE@|$work/nginx|g" -e "s|@POOLS@|$pools|" -e "s|@PORT@|$port|" -e "s|@WEB_ROOT@|$PWD/web/www|" \
  web/nginx.conf > "$work/nginx.conf"
[ "$(id -u)" -eq 0 ] && sed -i '1i user root;' "$work/nginx.conf"
# A keys zone for the million distinct images a run may ask for.
sed -i -e 's/keys_zone=barimg:[0-9]*m/keys_zone=barimg:256m/' "$work/nginx.conf"
/usr/sbin/nginx -c "$work/nginx.conf" -p "$work/nginx" &
nginx_pid=$!; pids+=($nginx_pid); wait_port "$port"
measure fastcgi_nginx "$port" "$nginx_pid $(descendants $nginx_pid) $pool_pids" -s "$work/unique.lua" "http://127.0.0.1:$port/"
connections=300 measure fastcgi_nginx_300 "$port" "$nginx_pid $(descendants $nginx_pid) $pool_pids" \
  -s "$work/unique.lua" "http://127.0.0.1:$port/"
curl -s -o /dev/null "http://127.0.0.1:$port$small"
measure nginx_cache_hits "$port" "$nginx_pid $(descendants $nginx_pid) $pool_pids" "http://127.0.0.1:$port$small"
kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true

# The same nginx and pools with the cache off: what passing a request to a pool costs,
# without the cache file every miss above writes.
sed -i '/fastcgi_cache barimg;/d' "$work/nginx.conf"
/usr/sbin/nginx -c "$work/nginx.conf" -p "$work/nginx" &
nginx_pid=$!; pids+=($nginx_pid); wait_port "$port"
measure fastcgi_nginx_no_cache "$port" "$nginx_pid $(descendants $nginx_pid) $pool_pids" -s "$work/unique.lua" "http://127.0.0.1:$port/"

python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
names = ("cgi_lighttpd", "fastcgi_lighttpd", "fastcgi_nginx", "nginx_cache_hits", "fastcgi_nginx_no_cache")
r = {n: float(open(f"{w}/wrk_{n}.txt.rps").read()) for n in names}
print(f"  FastCGI under lighttpd / CGI:                {r['fastcgi_lighttpd'] / r['cgi_lighttpd']:.1f}  (goal >= 10)")
print(f"  FastCGI under nginx, cache misses / CGI:     {r['fastcgi_nginx'] / r['cgi_lighttpd']:.1f}  (goal >= 10)")
print(f"  FastCGI under nginx, its cache off / CGI:    {r['fastcgi_nginx_no_cache'] / r['cgi_lighttpd']:.1f}  (goal >= 10)")
print(f"  nginx cache hits / CGI:                      {r['nginx_cache_hits'] / r['cgi_lighttpd']:.1f}  (goal >= 50)")
PY

# Memory of lighttpd's FastCGI pool over 100,000 requests of mixed sizes: four curl
# processes, each through one kept-alive connection, 25,000 requests apiece.
queries=("-JAN&4901234567894&-PNG" "-C128BC&BARIMG-CODE128-BENCHMARK-28C&-PNG&-C&2"
         "-JAN&4901234567894&-PNG&-D&8&-H&400" "-JAN&4901234567894&-JPG&-D&8&-H&400"
         "-C39C&CODE39&-SVG&-C&2" "-GS1&(01)09501101530003(17)250101(10)ABC123&-PNG1&-D&3"
         "-JAN&123" "-NW7&a0123456789b&-PNG&-W&3")
fcgi_port=$(tr '\0' '\n' < "/proc/$lighttpd_fcgi/environ" | sed -n 's/^BARIMG_PORT=//p')
url_list() {  # count -> a curl config of that many URLs cycling through the queries
  for ((i = 0; i < $1; i++)); do
    echo "url = \"http://127.0.0.1:$fcgi_port/cgi-bin/barimg.cgi?${queries[i % ${#queries[@]}]}\""
    echo "output = /dev/null"
  done
}
rss_kib() { local t=0; for p in $(pgrep -P "$lighttpd_fcgi"); do t=$((t + $(awk '/VmRSS/{print $2}' "/proc/$p/status"))); done; echo "$t"; }
requests() {  # per client, four clients
  url_list "$1" > "$work/urls"
  local clients=()
  for _ in 1 2 3 4; do curl -s -g -K "$work/urls" & clients+=($!); done
  wait "${clients[@]}"
}
echo
echo "== memory of lighttpd's FastCGI pool (its 4 processes), 100,000 requests of 8 mixed queries =="
requests 2500
after_10k=$(rss_kib)
requests 22500
after_100k=$(rss_kib)
echo "  resident after 10,000 requests: $((after_10k / 1024)) MiB; after 100,000: $((after_100k / 1024)) MiB"
