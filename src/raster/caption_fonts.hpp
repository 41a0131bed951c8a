// The caption fonts 1 to 5: gd's built-in bitmap fonts and the room each reserves.
#pragma once

#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <array>

namespace barimg {

struct caption_metrics {
    int band;         // pixels added across the bars
    int char_width;   // pixels reserved along the symbol per caption character
    int glyph_height; // pixels of one glyph
    gdFontPtr (*font)();
};

// Fonts 1 to 5, each reserving its own measures: width, and height plus 2
// (font 2 reserves 14, so its lowest glyph row falls outside the image).
inline constexpr std::array<caption_metrics, 5> caption_fonts = {{
    {10, 5, 8, gdFontGetTiny},         // 5 x 8
    {14, 6, 13, gdFontGetSmall},       // 6 x 13
    {15, 7, 13, gdFontGetMediumBold},  // 7 x 13
    {18, 8, 16, gdFontGetLarge},       // 8 x 16
    {17, 9, 15, gdFontGetGiant},       // 9 x 15
}};

inline const caption_metrics* caption_for(int caption_font) {
    if (caption_font < 1 || caption_font > static_cast<int>(caption_fonts.size())) return nullptr;
    return &caption_fonts[static_cast<std::size_t>(caption_font - 1)];
}

}  // namespace barimg
