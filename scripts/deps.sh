#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing.
#   scripts/deps.sh build   compiler, CMake, gd, libfcgi, nettle
#   scripts/deps.sh test    GoogleTest, the decoders the tests read symbols with, zint
#                           as the yardstick of automatic Code 128, librsvg
#                           and xmllint for the SVG form, poppler-utils, Ghostscript, qpdf
#                           and python3-pil for PDF, EPS and the resolution read back,
#                           xfonts-base (the caption glyphs' source), and
#                           lighttpd, curl, nginx, spawn-fcgi, wrk, Chromium and Node.js for the web tests,
#                           dpkg-dev, file and man-db for the package test,
#                           python3 and iso-codes to check the generated GS1 tables (python3 the glyph table too),
#                           strace for what reaches the disk when a batch writes its files
#   scripts/deps.sh web     lighttpd, nginx and spawn-fcgi, to serve the try-it page
#   scripts/deps.sh fonts   xfonts-base, whose ISO 8859-1 fonts scripts/latin1_glyphs.py reads
#   scripts/deps.sh fuzz    clang 14 with its libFuzzer and sanitizer run-times
#   scripts/deps.sh bench   hyperfine, zint (the yardstick), wrk, lighttpd, nginx, spawn-fcgi, Google Benchmark
set -euo pipefail

build=(cmake g++ make pkg-config libgd-dev libfcgi-dev nettle-dev)
test=(libgtest-dev zbar-tools zxing-cpp-tools zint librsvg2-bin libxml2-utils xfonts-base poppler-utils ghostscript qpdf python3-pil lighttpd curl nginx-light spawn-fcgi wrk chromium dpkg-dev file man-db python3 iso-codes strace)
web=(lighttpd nginx-light spawn-fcgi)
fonts=(xfonts-base python3)
fuzz=(clang-14 libclang-rt-14-dev)
bench=(hyperfine zint zxing-cpp-tools wrk lighttpd nginx-light spawn-fcgi curl iproute2 libbenchmark-dev python3)

wanted=("${build[@]}")
for task in "$@"; do
  case "$task" in
    build) ;;
    test) wanted+=("${test[@]}") ;;
    web) wanted+=("${web[@]}") ;;
    fonts) wanted+=("${fonts[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    *) echo "deps.sh: unknown task '$task'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js for the page test: any node with npm will do (some machines carry
# a newer one than Debian's, which brings its own npm).
if [[ " $* " == *" test "* ]] && ! { command -v node && command -v npm; } >/dev/null; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
