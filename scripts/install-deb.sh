#!/usr/bin/env bash
# Makes the Debian package from the release build, installs it with dpkg and
# has the installed barimg draw a barcode that a decoder reads back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
scripts/deps.sh test
(cd build && cpack -G DEB >/dev/null)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" dpkg -i build/barimg_*.deb >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/barimg -JAN 4901234567894 -PNG -D 2 -C 2 -O "$work/installed.png"
[ "$(ZXingReader -bytes "$work/installed.png" 2>/dev/null)" = 4901234567894 ] || { echo "installed barimg: unreadable symbol" >&2; exit 1; }
man -w barimg >/dev/null
echo "installed $(dpkg-query -W -f='${Package} ${Version}' barimg): barimg draws, man barimg finds $(man -w barimg)"
