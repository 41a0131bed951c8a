#!/usr/bin/env python3
"""Symbol widths of barimg -C128 against zint's automatic Code 128 over a
large random corpus of run-structured data (digits, upper case, lower case,
controls, Latin-1). Prints how often barimg is shorter, as long, or longer.
zint's Latin-1 symbols are checked with ZXingReader first: zint ends an FNC4
latch at a code set change, which readers do not, and such a symbol is no
yardstick.
    bench/code128_lengths.py BUILD_DIR [COUNT]"""
import os, random, subprocess, sys, tempfile

build, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2000
rng = random.Random(15417)
kinds = [(48, 57), (32, 95), (96, 126), (1, 31), (128, 255)]


def data(latin1):
    length, out = rng.randint(1, 60), bytearray()
    while len(out) < length:
        lo, hi = kinds[rng.randint(0, 4 if latin1 else 3)]
        out += bytes(rng.randint(lo, hi) for _ in range(rng.randint(1, 9)))
    out = out[:length]
    while out and out[-1] in (10, 13):
        out[-1] = ord("x")
    return bytes(out)


def barimg_width(d):
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        subprocess.run([f"{build}/barimg", "-C128", d, "-PNG1", "-H", "1", "-Q", "0", "-O", f.name], check=True)
        return int.from_bytes(open(f.name, "rb").read()[16:20], "big")


def zint_width(d):
    out = subprocess.run(["zint", "--dump", "-b", "20", "--binary", "-d", d], capture_output=True)
    bits = "".join(bin(int(h, 16))[2:].zfill(4 * len(h)) for h in out.stdout.decode().split("\n")[0].split())
    return bits.rfind("1") + 1 if bits else 0


def zint_reads_back(d):
    with tempfile.TemporaryDirectory() as t:
        png = os.path.join(t, "z.png")
        subprocess.run(["zint", "-b", "20", "--binary", "-o", png, "-d", d], capture_output=True)
        return subprocess.run(["ZXingReader", "-bytes", png], capture_output=True).stdout.rstrip(b"\r\n") == d


shorter = same = longer = refused = misread = 0
for i in range(count):
    d = data(i % 3 == 0)
    ours, theirs = barimg_width(d), zint_width(d)
    if theirs == 0:
        refused += 1
    elif any(b >= 128 for b in d) and not zint_reads_back(d):
        misread += 1
    elif ours < theirs:
        shorter += 1
    elif ours == theirs:
        same += 1
    else:
        longer += 1
        print("longer:", d.hex())
compared = shorter + same + longer
print(f"{count} random data: compared {compared}; barimg shorter {shorter} ({100 * shorter / compared:.1f} %), "
      f"as long {same}, longer {longer}; zint refused {refused} (over 60 symbol characters), "
      f"zint's own symbol misread {misread}")
