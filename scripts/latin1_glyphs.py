#!/usr/bin/env python3
"""Writes src/raster/latin1_glyphs.cpp, the glyphs the caption fonts draw for
bytes 0xA0 to 0xFF as ISO 8859-1. gd's five built-in fonts are the ISO
8859-2 forms of X11 "fixed" fonts; these are the ISO 8859-1 forms of the
same fonts, from Debian's xfonts-base (scripts/deps.sh fonts), placed in
gd's cells the way gd's ASCII glyphs sit (the baseline at which the most of
them coincide):

    font 1  gdFontTiny        5x8-ISO8859-1
    font 2  gdFontSmall       6x13-ISO8859-1
    font 3  gdFontMediumBold  7x13B-ISO8859-1
    font 5  gdFontGiant       9x15B-ISO8859-1   (gd's giant is the bold 9x15)

gd's 8 x 16 font (Libor Skarvada's ISO 8859-2 fixed 16) has no ISO 8859-1
form, so font 4's are derived from gd's own glyphs: the 39 characters both
encodings share are gd's; the accented letters ISO 8859-2 lacks are gd's
base letter under an accent taken from a gd letter that has it (the grave
is the acute mirrored, the tilde drawn in the accent rows); Ð is gd's Đ;
the rest (Æ Ø Þ ð and the signs) come from xfonts-base's 8x13-ISO8859-1,
the fixed font of the same family and width, on gd's baseline. gd's glyphs
are read from the installed libgd through a small program built here.

    python3 scripts/latin1_glyphs.py > src/raster/latin1_glyphs.cpp
"""
import gzip
import struct

PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS = 4, 8, 32


class pcf_font:
    """The glyphs of a PCF font file, by encoding: rows of '0'/'1' in the
    font's cell (its ascent plus descent high, its width wide)."""

    def __init__(self, path):
        data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
        assert data[:4] == b"\x01fcp", path
        (count,) = struct.unpack_from("<i", data, 4)
        self.tables = {}
        for i in range(count):
            kind, _, _, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            self.tables[kind] = offset
        self.data = data
        self.metrics = self._metrics()
        self.bitmaps = self._bitmaps()
        self.encoding = self._encodings()

    def _table(self, kind):
        offset = self.tables[kind]
        (own,) = struct.unpack_from("<i", self.data, offset)
        endian = ">" if own & 4 else "<"
        return own, endian, offset + 4

    def _metrics(self):
        fmt, e, at = self._table(PCF_METRICS)
        out = []
        if fmt & 0x100:  # compressed: unsigned bytes less 0x80
            (n,) = struct.unpack_from(e + "h", self.data, at)
            at += 2
            for i in range(n):
                out.append(tuple(b - 0x80 for b in self.data[at + 5 * i: at + 5 * i + 5]))
        else:
            (n,) = struct.unpack_from(e + "i", self.data, at)
            at += 4
            for i in range(n):
                out.append(struct.unpack_from(e + "hhhhh", self.data, at + 12 * i))
        return out  # left bearing, right bearing, width, ascent, descent

    def _bitmaps(self):
        fmt, e, at = self._table(PCF_BITMAPS)
        (n,) = struct.unpack_from(e + "i", self.data, at)
        offsets = struct.unpack_from(e + "%di" % n, self.data, at + 4)
        base = at + 4 + 4 * n + 16
        pad = 1 << (fmt & 3)
        msbit = bool(fmt & 8)
        assert (fmt >> 4) & 3 == 0, "scan unit of one byte"
        glyphs = []
        for i in range(n):
            left, right, width, ascent, descent = self.metrics[i]
            row_bytes = ((right - left + 7) // 8 + pad - 1) // pad * pad
            rows = []
            for r in range(ascent + descent):
                row = self.data[base + offsets[i] + r * row_bytes: base + offsets[i] + (r + 1) * row_bytes]
                bits = "".join(format(b if msbit else int(format(b, "08b")[::-1], 2), "08b") for b in row)
                rows.append(bits[: right - left])
            glyphs.append(rows)
        return glyphs

    def _encodings(self):
        fmt, e, at = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, _default = struct.unpack_from(e + "hhhhh", self.data, at)
        n = (max2 - min2 + 1) * (max1 - min1 + 1)
        indices = struct.unpack_from(e + "%dH" % n, self.data, at + 10)
        out = {}
        for k, index in enumerate(indices):
            if index != 0xFFFF:
                out[(min1 + k // (max2 - min2 + 1)) * 256 + min2 + k % (max2 - min2 + 1)] = index
        return out

    def cell(self, code, width, height, ascent):
        """The glyph of `code` in a cell `width` x `height` with the baseline
        `ascent` rows down; None when the font has no glyph for it."""
        if code not in self.encoding:
            return None
        index = self.encoding[code]
        left, right, _w, glyph_ascent, _d = self.metrics[index]
        out = [["0"] * width for _ in range(height)]
        for r, row in enumerate(self.bitmaps[index]):
            y = ascent - glyph_ascent + r
            for c, bit in enumerate(row):
                x = left + c
                if bit == "1" and 0 <= x < width and 0 <= y < height:
                    out[y][x] = "1"
        return ["".join(row) for row in out]


FONT_DIR = "/usr/share/fonts/X11/misc/"

# gd font number, its cell, the xfonts-base file and the ascent in the cell.
XFONTS = [(1, 5, 8, "5x8-ISO8859-1", 7), (2, 6, 13, "6x13-ISO8859-1", 11), (3, 7, 13, "7x13B-ISO8859-1", 11),
          (5, 9, 15, "9x15B-ISO8859-1", 13)]

GD_DUMP = r"""
#include <gd.h>
#include <gdfontl.h>
#include <cstdio>
int main() {
    const gdFontPtr f = gdFontGetLarge();
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < f->h; ++y) {
            for (int x = 0; x < f->w; ++x) std::putchar(f->data[((c - f->offset) * f->h + y) * f->w + x] ? '1' : '0');
            std::putchar('\n');
        }
}
"""


def gd_large_glyphs():
    import os
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        exe = os.path.join(d, "dump")
        subprocess.run(["c++", "-x", "c++", "-", "-o", exe, "-lgd"], input=GD_DUMP.encode(), check=True)
        rows = subprocess.run([exe], capture_output=True, text=True, check=True).stdout.split()
    return [rows[16 * c: 16 * c + 16] for c in range(256)]


def latin2(byte):
    return bytes([byte]).decode("iso8859-2")


def derive_large(gd):
    """Font 4's glyphs for 0xA0 to 0xFF, from gd's own and 8x13's."""
    donor = pcf_font(FONT_DIR + "8x13-ISO8859-1.pcf.gz")
    by_char = {latin2(b): gd[b] for b in range(256) if b >= 0xA0}
    mirror = lambda rows: [r[::-1] for r in rows]
    # Capitals: the accent in rows 0 to 2 over the letter's rows 3 on; small
    # letters: rows 0 to 5 over rows 6 on (gd's 16-pixel cell).
    capital_accents = {
        "acute": by_char["Á"][:3], "grave": mirror(by_char["Á"][:3]), "circumflex": by_char["Â"][:3],
        "diaeresis": by_char["Ä"][:3], "ring": by_char["Ů"][:3], "tilde": ["..11..1.", ".1..11..", "........"],
    }
    small_accents = {
        "acute": by_char["á"][:6], "grave": mirror(by_char["á"][:6]), "circumflex": by_char["â"][:6],
        "diaeresis": by_char["ä"][:6], "ring": by_char["ů"][:6], "tilde": ["........"] * 2 + gd[ord("~")][2:5] + ["........"],
    }
    accented = {"À": ("A", "grave"), "Ã": ("A", "tilde"), "Å": ("A", "ring"), "È": ("E", "grave"),
                "Ê": ("E", "circumflex"), "Ì": ("I", "grave"), "Ï": ("I", "diaeresis"), "Ñ": ("N", "tilde"),
                "Ò": ("O", "grave"), "Õ": ("O", "tilde"), "Ù": ("U", "grave"), "Û": ("U", "circumflex"),
                "à": ("a", "grave"), "ã": ("a", "tilde"), "å": ("a", "ring"), "è": ("e", "grave"),
                "ê": ("e", "circumflex"), "ì": ("i", "grave"), "ï": ("i", "diaeresis"), "ñ": ("n", "tilde"),
                "ò": ("o", "grave"), "õ": ("o", "tilde"), "ù": ("u", "grave"), "û": ("u", "circumflex"),
                "ÿ": ("y", "diaeresis")}
    out = []
    for byte in range(0xA0, 0x100):
        ch = bytes([byte]).decode("latin1")
        if ch in by_char:
            glyph = by_char[ch]
        elif ch == "Ð":
            glyph = by_char["Đ"]
        elif ch in accented:
            base, accent = accented[ch]
            letter = gd[ord(base)]
            if base.isupper():
                glyph = capital_accents[accent] + letter[3:]
            else:
                glyph = small_accents[accent] + letter[6:]
        else:
            glyph = donor.cell(ord(ch), 8, 16, 13)
        out.append([r.replace(".", "0") for r in glyph])
    return out


def main():
    fonts = {}
    for number, width, height, name, ascent in XFONTS:
        f = pcf_font(FONT_DIR + name + ".pcf.gz")
        fonts[number] = (width, height, [f.cell(b, width, height, ascent) or ["0" * width] * height
                                         for b in range(0xA0, 0x100)])
    fonts[4] = (8, 16, derive_large(gd_large_glyphs()))
    out = ["// Generated by scripts/latin1_glyphs.py: do not edit. The ISO 8859-1 glyphs",
           "// (bytes 0xA0 to 0xFF) of the caption fonts: fonts 1, 2, 3 and 5 from Debian's",
           "// xfonts-base 5x8-ISO8859-1, 6x13-ISO8859-1, 7x13B-ISO8859-1 and 9x15B-ISO8859-1",
           "// (public domain X11 misc-fixed fonts); font 4 derived from gd's own 8x16 font",
           "// and xfonts-base's 8x13-ISO8859-1, as the script describes.",
           "#include \"raster/latin1_glyphs.hpp\"",
           "",
           "#include <array>",
           "",
           "namespace barimg {",
           "namespace {",
           ""]
    for number in sorted(fonts):
        width, height, glyphs = fonts[number]
        out.append("// Font %d, %d x %d: one row a number, bit %d the leftmost pixel." % (number, width, height, width - 1))
        out.append("constexpr std::array<std::uint16_t, 96 * %d> font%d_rows = {" % (height, number))
        for i, glyph in enumerate(glyphs):
            assert len(glyph) == height and all(len(r) == width for r in glyph)
            out.append("    " + ", ".join("0x%03x" % int(r, 2) for r in glyph) + ",  // 0x%02X" % (0xA0 + i))
        out.append("};")
        out.append("static_assert(font%d_rows.size() == 96 * %d);" % (number, height))
        out.append("")
    out += ["}  // namespace",
            "",
            "latin1_glyph glyph_of(int font, unsigned char byte) {",
            "    const auto index = static_cast<std::size_t>(byte - latin1_first);",
            "    switch (font) {"]
    for number in sorted(fonts):
        width, height, _ = fonts[number]
        out.append("    case %d: return {std::span(font%d_rows).subspan(index * %d, %d), %d};" % (number, number, height, height, width))
    out += ["    }",
            "    return {};",
            "}",
            "",
            "}  // namespace barimg"]
    print("\n".join(out))


if __name__ == "__main__":
    main()
