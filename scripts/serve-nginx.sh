#!/usr/bin/env bash
# Serves the try-it page and barimg.cgi on http://127.0.0.1:PORT/ (default 8080) as
# web/nginx.conf has it: nginx with its cache in front of two spawn-fcgi pools of four
# processes, each on a Unix socket. Ctrl-C stops nginx and the pools.
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
scripts/build.sh
scripts/deps.sh web
state=$(mktemp -d)
pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$state"; }
trap stop EXIT
pools=""
for i in 1 2; do
  spawn-fcgi -s "$state/$i.socket" -M 0600 -F 4 -P "$state/$i.pid" -- "$PWD/build/barimg.cgi" >/dev/null
  pids+=($(cat "$state/$i.pid"))
  pools+="server unix:$state/$i.socket; "
done
sed -e "s|@STATE@|$state|g" -e "s|@POOLS@|$pools|" -e "s|@PORT@|$port|" -e "s|@WEB_ROOT@|$PWD/web/www|" \
  web/nginx.conf > "$state/nginx.conf"
# Started by root, nginx's workers would run as "nobody", whom the sockets do not admit.
[ "$(id -u)" -eq 0 ] && sed -i '1i user root;' "$state/nginx.conf"
echo "barimg: http://127.0.0.1:$port/  (Ctrl-C stops)"
"$(command -v nginx || echo /usr/sbin/nginx)" -c "$state/nginx.conf" -p "$state"
