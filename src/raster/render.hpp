// Drawing a symbol's modules as black bars on white into a gd palette
// image, with an optional caption line in one of gd's built-in bitmap fonts,
// and the geometry that every output form shares.
#pragma once

#include <gd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbologies/symbol.hpp"

namespace barimg {

struct render_settings {
    int bar_height = 16;   // pixels across the symbol
    int unit_width = 1;    // pixels per unit width (-D); a module is a symbol's module_scale of them
    int caption_font = 0;  // 1 to 5 choose a font; anything else: no caption
    int orientation = 0;   // 0 horizontal; 1 bottom up; 2 top down
    // Modules of white on both ends (above and below when vertical); none:
    // the symbol's margin, one before the modules and two after.
    std::optional<int> quiet_zone;
    // The printer's dots per inch, a pixel being one dot: written into the
    // raster files and sizing the vector forms; 0 when none was given
    // (the raster files then carry gd's 96, the vector forms take 72).
    int dpi = 0;
    // Pixels every bar gives up to the spaces beside it, for ink spread.
    int bar_width_reduction = 0;
    // Draw the symbol's text layout (its retail layout), when it has one, in
    // place of the one-line caption.
    bool draw_layout = false;
    // Thickness of the bearer-bar frame in the symbol's frame units, for the
    // symbols that have one; 0 draws none.
    int frame = 5;
};

struct gd_image_deleter {
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using image_ptr = std::unique_ptr<gdImage, gd_image_deleter>;

// The largest image drawn: gd's and the JPEG format's side limit, and a
// pixel budget that keeps every run small.
inline constexpr long long max_image_side = 65500;
inline constexpr long long max_image_pixels = 1LL << 25;

// Where everything lies, in pixels. "Along" is the direction the modules
// run in (x when horizontal, y when vertical), "across" the bars' direction.
struct symbol_geometry {
    long long width;         // of the image
    long long height;
    long long length;        // along the symbol
    long long breadth;       // across it: the bars and the caption band
    long long module_width;  // along the symbol, per module
    long long first_module;  // where the first module starts along the symbol
    long long bar_reduction; // pixels each dark run is drawn narrower, half from either edge
    // Across the symbol:
    long long frame = 0;       // the bearer bars' thickness; 0: none
    long long bar_top = 0;     // where the bars start
    long long bar_end = 0;     // where the bars of ordinary height end
    long long raised_top = 0;  // where bars below the text above them start
    long long text_top = 0;    // the top of the text under the bars
    // Along, when vertical: 1 where the plain bottom-up symbol is drawn one
    // row lower than the mirror image of the top-down one (see bottom_up_offset).
    long long mirror_shift = 0;
    const text_layout* layout = nullptr;  // the symbol's layout when drawn, else null
};

// The geometry of a symbol drawn with these settings; nothing when a size
// does not fit in 64 bits, and so exceeds every limit.
std::optional<symbol_geometry> symbol_layout(const encoded_symbol& symbol, const render_settings& settings);

enum class size_check { fits, too_large, over_cap };

// Whether the image keeps within the limits above (too_large) and within
// `pixel_cap` pixels (over_cap).
size_check check_image_size(const encoded_symbol& symbol, const render_settings& settings, long long pixel_cap);

// Rows a bottom-up symbol (orientation 1) is drawn lower than its mirror
// image: 1 with a quiet zone, which then lies whole on both ends; 0 without
// one, which leaves one row less below the first module than the margin.
inline int bottom_up_offset(const render_settings& settings) { return settings.quiet_zone ? 1 : 0; }

// Calls `dark(position, width)` for each maximal run of dark modules, in
// order, with its place along the symbol in pixels. Every writer draws its
// bars from this one walk. A bar width reduction takes its pixels from
// both edges of every bar (the odd one from the trailing edge), so that the
// spaces grow by as much, the bars keep their centres and the symbol its length.
template <typename Dark>
void for_each_dark_run(std::string_view modules, const symbol_geometry& geometry, Dark&& dark) {
    long long position = geometry.first_module;
    for (std::size_t start = 0; start < modules.size();) {
        std::size_t end = start + 1;
        while (end < modules.size() && modules[end] == modules[start]) ++end;
        const long long run = static_cast<long long>(end - start) * geometry.module_width;
        if (modules[start] == '1') dark(position + geometry.bar_reduction / 2, run - geometry.bar_reduction);
        position += run;
        start = end;
    }
}

// The narrowest dark run in pixels before any reduction; 0 when the symbol
// has none or its layout does not fit. A reduction must stay below it.
long long narrowest_bar(const encoded_symbol& symbol, const render_settings& settings);

// A line of text in one of the caption fonts, at its image position: for
// horizontal text the top left of its first glyph; for text drawn upwards
// (vertical symbols) the left column and the bottom row of its first glyph,
// as gdImageStringUp takes them.
struct placed_text {
    std::string_view text;
    int font;  // 1 to 5
    long long x, y;
    bool up;
    long long room;  // pixels across for its glyphs, within the image
};

// The texts drawn beside the bars: the caption, or the pieces of the layout.
std::vector<placed_text> placed_texts(const encoded_symbol& symbol, const render_settings& settings,
                                      const symbol_geometry& geometry);

// The gd image of a symbol whose size check_image_size accepts, as render()
// has judged it; null when gd cannot allocate it.
image_ptr render_barcode(const encoded_symbol& symbol, const render_settings& settings);

}  // namespace barimg
