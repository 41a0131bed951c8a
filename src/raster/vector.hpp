// What the vector forms (SVG, PDF, EPS) draw, worked out once: the raster
// image's bars as rectangles and its caption as a line of text, at the same
// pixel positions, so that each form shows exactly the raster's bars.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "raster/render.hpp"

namespace barimg {

// In pixels from the image's top left corner, y running down.
struct pixel_rect {
    long long x, y, width, height;
};

// Calls `bar(rect)` for each dark run, covering the pixels render_barcode fills.
template <typename Bar>
void for_each_bar_rect(const encoded_symbol& symbol, const render_settings& settings, const symbol_geometry& g,
                       Bar&& bar) {
    // The raster's bars reach line bar_height, which lies outside an image without a caption band.
    const long long across = std::min<long long>(settings.bar_height + 1, g.breadth);
    const long long offset = bottom_up_offset(settings);
    for_each_dark_run(symbol.modules, g, [&](long long position, long long run) {
        switch (settings.orientation) {
        case 1: bar(pixel_rect{0, g.length - position - run + 1 - offset, across, run}); break;
        case 2: bar(pixel_rect{0, position, across, run}); break;
        default: bar(pixel_rect{position, 0, run, across}); break;
        }
    });
}

// Where the caption's line of text goes, in the band of the gd font.
struct caption_placement {
    long long x, y;        // the start of its baseline
    bool up;               // read from bottom to top, the glyphs' tops toward the bars, as gdImageStringUp draws
    long long font_size;   // the gd glyph's height, which a monospace font's em is given
    long long char_width;  // the advance of one character
    long long text_width;  // of the whole line: its characters' advances
};

// Nothing when no caption font is chosen.
std::optional<caption_placement> place_caption(const encoded_symbol& symbol, const render_settings& settings,
                                               const symbol_geometry& g);

// The resolution the vector forms are drawn at: -DPI, or 72, where a pixel is a point.
inline int vector_dpi(const render_settings& settings) { return settings.dpi > 0 ? settings.dpi : 72; }

// numerator / denominator (both positive) in decimal, cut after `places`
// digits after the point, without trailing zeros: what every vector form
// writes for a length that is not a whole number of pixels.
std::string decimal(long long numerator, long long denominator, int places);

// The same, but the largest such decimal strictly below the ratio: what the
// forms write for their own size. Readers take the size in whole pixels by
// rounding up in floating point (pdftoppm, librsvg), where an exact 32.16
// points at 300 dpi comes to 134.00000000000003 pixels and so to 135.
std::string decimal_below(long long numerator, long long denominator, int places);

}  // namespace barimg
