#!/usr/bin/env bash
# Serves the try-it page and barimg.cgi with lighttpd on http://127.0.0.1:PORT/ (default 8080).
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
scripts/build.sh
scripts/deps.sh web
echo "barimg: http://127.0.0.1:$port/  (Ctrl-C stops)"
BARIMG_WEB_ROOT="$PWD/web/www" BARIMG_CGI="$PWD/build/barimg.cgi" BARIMG_PORT="$port" \
  exec lighttpd -D -f web/lighttpd.conf
