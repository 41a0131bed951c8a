#!/usr/bin/env bash
# Redraws docs/page.png, the README's screenshot of the try-it page.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
BARIMG_SOURCE_DIR="$PWD" BARIMG_CGI="$PWD/build/barimg.cgi" BARIMG_SCREENSHOT="$PWD/docs/page.png" \
  node --test tests/web/page.test.mjs >/dev/null
echo "wrote docs/page.png"
