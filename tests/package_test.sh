#!/usr/bin/env bash
# The Debian package: its contents, and the programs and manual page it holds
# working from where it puts them. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/barimg_*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' | sort > "$work/contents"
for path in ./usr/bin/barimg ./usr/lib/cgi-bin/barimg.cgi ./usr/share/man/man1/barimg.1.gz \
            ./usr/share/barimg/www/index.html ./usr/share/barimg/lighttpd.conf \
            ./usr/share/barimg/barimg-cgi.conf ./usr/share/barimg/barimg-fastcgi.conf \
            ./usr/share/barimg/lighttpd-fastcgi.conf ./usr/share/barimg/nginx.conf; do
  grep -qx "$path" "$work/contents" || fail "missing $path"
done
[ "$(dpkg-deb -f "$deb" Package)" = barimg ] || fail "wrong package name"
dpkg-deb -f "$deb" Description | grep -q barcode || fail "no description"

# What it installs works where it lands.
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/barimg" -JAN 4901234567894 -PNG -D 2 -O "$work/ean13.png"
ZXingReader -bytes "$work/ean13.png" > "$work/read" 2>/dev/null || true
[ "$(cat "$work/read")" = 4901234567894 ] || fail "the installed barimg drew no readable EAN-13"
answer=$(QUERY_STRING='-JAN&123' "$work/root/usr/lib/cgi-bin/barimg.cgi" || true)
[[ "$answer" == "Status: 400 Bad Request"* ]] || fail "the installed barimg.cgi does not answer 400"
warnings=$(zcat "$work/root/usr/share/man/man1/barimg.1.gz" | groff -ww -z -man 2>&1)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
man -l "$work/root/usr/share/man/man1/barimg.1.gz" 2>/dev/null | grep -q 'barimg.cgi' || fail "man cannot read the page"
echo "package_test: $(wc -l < "$work/contents") entries, all in place"
