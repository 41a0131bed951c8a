#!/usr/bin/env bash
# Draws the README gallery with the program itself: docs/gallery/NAME.png for
# each line of docs/gallery/commands.txt, and the README table between the
# gallery markers, each image beside the command that drew it (NAME.svg for -SVG,
# NAME.pdf for -PDF, linked).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
table=$(mktemp)
trap 'rm -f "$table"' EXIT
{
  echo "| | command |"
  echo "|---|---|"
  grep -v '^#' docs/gallery/commands.txt | while read -r name _expected args; do
    # shellcheck disable=SC2086  # the arguments are words without spaces
    ext=png; [[ " $args " == *" -SVG "* ]] && ext=svg; [[ " $args " == *" -PDF "* ]] && ext=pdf
    build/barimg $args -O "docs/gallery/$name.$ext"
    # Words the shell would read otherwise are shown in single quotes.
    shown=""
    for word in $args; do
      [[ "$word" =~ [^A-Za-z0-9_./=-] ]] && word="'$word'"
      shown+="${shown:+ }$word"
    done
    # A PDF is no image a page shows: it is linked.
    shown_image="![$name](docs/gallery/$name.$ext)"; [ $ext = pdf ] && shown_image="[$name.pdf](docs/gallery/$name.pdf)"
    echo "| $shown_image | \`barimg $shown\` |"
  done
} > "$table"
python3 - "$table" <<'PY'
import re, sys
table = open(sys.argv[1]).read()
readme = open("README.md").read()
start, end = "<!-- gallery: drawn by scripts/gallery.sh -->\n", "<!-- /gallery -->"
i, j = readme.index(start) + len(start), readme.index(end)
open("README.md", "w").write(readme[:i] + table + readme[j:])
PY
echo "drew $(grep -vc '^#' docs/gallery/commands.txt) images"
