// The caption fonts' glyphs for the ISO 8859-1 letters and signs (bytes
// 0xA0 to 0xFF), which gd's ISO 8859-2 fonts draw as other letters. The
// table is generated (scripts/latin1_glyphs.py) from the ISO 8859-1 forms of
// the same X11 fixed fonts.
#pragma once

#include <cstdint>
#include <span>

namespace barimg {

inline constexpr unsigned char latin1_first = 0xA0;

// Whether a caption byte has a glyph: printable ASCII and the Latin-1 range.
// The rest (controls, 0x7F to 0x9F) is a blank cell in every form.
constexpr bool has_glyph(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= latin1_first; }

// One glyph: a row per pixel row, bit width - 1 the leftmost pixel.
struct latin1_glyph {
    std::span<const std::uint16_t> rows;
    int width = 0;
};

// The glyph of a byte from latin1_first to 0xFF in caption font 1 to 5.
latin1_glyph glyph_of(int font, unsigned char byte);

}  // namespace barimg
