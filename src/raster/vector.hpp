// What the vector forms (SVG, PDF, EPS) draw, worked out once: the raster
// image's bars as rectangles and its caption as a line of text, at the same
// pixel positions, so that each form shows exactly the raster's bars.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "raster/render.hpp"

namespace barimg {

// In pixels from the image's top left corner, y running down.
struct pixel_rect {
    long long x, y, width, height;
};

// The image rectangle of a stretch along the symbol and across it, in the
// settings' orientation.
pixel_rect place(const render_settings& settings, const symbol_geometry& geometry, long long along,
                 long long along_length, long long across, long long across_length);

// Calls `bar(rect)` for every dark rectangle, in drawing order, covering the
// pixels render_barcode fills: each dark run of the one run walk (split
// where the layout's bar ranges begin and end, whose bars are longer or start
// lower), then the bearer-bar frame's four sides. Every form draws its bars
// from this walk.
template <typename Bar>
void for_each_bar_rect(const encoded_symbol& symbol, const render_settings& settings, const symbol_geometry& g,
                       Bar&& bar) {
    const auto range_at = [&](std::size_t module) -> const bar_range* {
        if (g.layout)
            for (const bar_range& r : g.layout->ranges)
                if (module >= r.first && module < r.end) return &r;
        return nullptr;
    };
    for_each_dark_run(symbol.modules, g, [&](long long position, long long run) {
        // The run's modules, before the bar width reduction narrowed it.
        const long long start = position - g.bar_reduction / 2, length = run + g.bar_reduction;
        const auto first = static_cast<std::size_t>((start - g.first_module) / g.module_width);
        const auto end = static_cast<std::size_t>((start + length - g.first_module) / g.module_width);
        for (std::size_t piece = first; piece < end;) {
            const bar_range* r = range_at(piece);
            std::size_t stop = piece + 1;
            while (stop < end && range_at(stop) == r) ++stop;
            const long long from = std::max(position, g.first_module + static_cast<long long>(piece) * g.module_width);
            const long long to =
                std::min(position + run, g.first_module + static_cast<long long>(stop) * g.module_width);
            const long long top = r && r->below_text ? g.raised_top : g.bar_top;
            const long long bottom = r ? g.bar_end + r->longer * g.module_width : g.bar_end;
            bar(place(settings, g, from, to - from, top, bottom - top));
            piece = stop;
        }
    });
    if (g.frame > 0) {
        const long long inner = g.bar_end - g.bar_top;
        bar(place(settings, g, 0, g.length, 0, g.frame));
        bar(place(settings, g, 0, g.length, g.bar_end, g.frame));
        bar(place(settings, g, 0, g.frame, g.bar_top, inner));
        bar(place(settings, g, g.length - g.frame, g.frame, g.bar_top, inner));
    }
}

// A line of text of the vector forms, where the raster draws it in a gd font.
struct caption_placement {
    std::string_view text;
    long long x, y;           // the top left of its first glyph; upwards: its left column and bottom row
    bool up;                  // read from bottom to top, the glyphs' tops toward the bars, as gdImageStringUp draws
    long long glyph_height;   // of the gd font
    long long room;           // pixels across for the glyphs, within the image
    long long char_width;     // the advance of one character
    long long text_width;     // of the whole line: its characters' advances
};

// The caption, or the layout's pieces; none without a caption font.
std::vector<caption_placement> place_captions(const encoded_symbol& symbol, const render_settings& settings,
                                              const symbol_geometry& g);

// The start of a line's baseline `drop` tenths of a pixel below its top, in tenths of a pixel.
inline std::pair<long long, long long> baseline_start(const caption_placement& c, long long drop) {
    return c.up ? std::pair{c.x * 10 + drop, c.y * 10} : std::pair{c.x * 10, c.y * 10 + drop};
}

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
