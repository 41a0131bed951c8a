#!/usr/bin/env python3
"""Prints the symbol character rows the unit tests pin, as read off zint's
own symbols (zint --dump), so the tables in the tests come from an encoder
that shares no code with barimg; tests/zint_rows_test.cpp checks every row
against the tables barimg draws. Run it by hand to see them:
    python3 tests/oracle/zint_rows.py
Output: one block per table, rows in the tests' notation ('0' narrow, '1'
wide elements; '0'/'1' modules for EAN and Code 128)."""
import subprocess


def modules(symbology, data, *extra):
    out = subprocess.run(["zint", "--dump", "-b", str(symbology), *extra, "-d", data],
                         capture_output=True, text=True, check=True).stdout.split("\n")[0]
    bits = "".join(bin(int(h, 16))[2:].zfill(4 * len(h)) for h in out.split())
    return bits.rstrip("0")  # every symbol ends with a bar


def runs(bits):
    out, i = [], 0
    while i < len(bits):
        j = i
        while j < len(bits) and bits[j] == bits[i]:
            j += 1
        out.append(j - i)
        i = j
    return out


def elements(widths):
    narrow = min(widths)
    return "".join("0" if w == narrow else "1" for w in widths)


print("code39")
for c in "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%":
    r = runs(modules(8, c))  # start, gap, the character, gap, stop
    print(repr(c), elements(r[10:19]))
print("'*'", elements(runs(modules(8, "1"))[0:9]))

print("nw7")
for c in "0123456789-$:/.+":
    r = runs(modules(18, "A" + c + "B"))
    print(repr(c), elements(r[8:15]))
for c in "ABCD":
    r = runs(modules(18, c + "0" + c))
    print(repr(c.lower()), elements(r[0:7]))

print("industrial25")
for d in "0123456789":
    r = runs(modules(7, d))  # start (5), gap, digit (9), gap, stop (5)
    print(repr(d), elements(r[6:15]))
r = runs(modules(7, "1"))
print("start", elements(r[0:5]), "stop", elements(r[-5:]))

print("itf digit codes")
for d in "0123456789":
    r = runs(modules(3, d + d))  # start (4), ten interleaved elements, stop (3)
    print(repr(d), elements(r[4:14:2]))

print("ean sets A B C")
for d in "0123456789":
    upca = modules(13, "0" + d * 11)       # first digit 0: six set A digits
    ean1 = modules(13, "1" + d * 11)       # first digit 1: parities 001011, the third in set B
    print(d, upca[3:10], ean1[3 + 14:3 + 21], upca[50:57])

print("ean13 parity rows")
for f in "0123456789":
    m = modules(13, f + "00000000000")
    left = [m[3 + 7 * i:10 + 7 * i] for i in range(6)]
    print(f, "".join("0" if p == "0001101" else "1" for p in left))

print("code128 values 0 to 102 as check characters of set B symbols")
for v in range(103):
    x1, x2 = next((a, b) for a in range(95) for b in range(95) if (104 + a + 2 * b) % 103 == v)
    m = modules(60, chr(32 + x1) + chr(32 + x2))
    print(v, m[33:44])
print(103, modules(20, "\\x01", "--esc")[0:11])  # a control character starts in set A
print(104, modules(60, "A")[0:11])
print(105, modules(20, "1234")[0:11])
print(106, modules(60, "A")[-13:])
