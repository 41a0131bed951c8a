#include "raster/render.hpp"


#include <algorithm>
#include <array>
#include <cstring>

#include "raster/caption_fonts.hpp"
#include "raster/latin1_glyphs.hpp"
#include "raster/quiet_gd.hpp"
#include "raster/vector.hpp"

namespace barimg {
namespace {

// Sizes come from user values of up to 2^31 - 1 each: every product and sum
// is checked, and one that overflows makes the whole layout unrepresentable.
bool multiply(long long a, long long b, long long& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add(long long a, long long b, long long& out) { return !__builtin_add_overflow(a, b, &out); }

}  // namespace

namespace {

// The caption font a piece of layout text is drawn in: the chosen one, or
// for the smaller digits the next smaller font (font 1 stays font 1).
int piece_font(const caption_piece& piece, int caption_font) {
    return piece.size == text_size::smaller ? std::max(1, caption_font - 1) : caption_font;
}

long long text_width(std::string_view text, int font) {
    return static_cast<long long>(text.size()) * caption_for(font)->char_width;
}

// Where a piece starts along the symbol, relative to the first module.
long long piece_start(const caption_piece& piece, int font, long long module_width) {
    const long long width = text_width(piece.text, font);
    switch (piece.align) {
    case text_align::before: return (piece.first - 1) * module_width - width;
    case text_align::after: return (piece.end + 1) * module_width;
    case text_align::centre: break;
    }
    return (piece.first + piece.end) * module_width / 2 - width / 2;
}

// The rows the pieces at a place take, `gap` more when there are any; 0 when
// there are none. The layout's pieces hold a few dozen digits at most, so
// their sizes stay far from overflow once the module width is known to fit.
long long band_of(const text_layout& layout, text_place place, int caption_font, int gap = 0) {
    int height = 0;
    for (const caption_piece& p : layout.pieces)
        if (p.place == place) height = std::max(height, caption_for(piece_font(p, caption_font))->glyph_height);
    return height > 0 ? height + gap : 0;
}

}  // namespace

std::optional<symbol_geometry> symbol_layout(const encoded_symbol& symbol, const render_settings& settings) {
    const caption_metrics* caption = caption_for(settings.caption_font);
    symbol_geometry g{};
    g.layout = settings.draw_layout && symbol.layout ? &*symbol.layout : nullptr;
    long long margin_unit = 0, before = 0, after = 0, modules = 0, length = 0, caption_width = 0, least = 0;
    if (!multiply(settings.unit_width, symbol.module_scale, g.module_width) ||
        !multiply(settings.unit_width, symbol.margin_scale, margin_unit))
        return std::nullopt;
    // The quiet zone on both ends, or the symbol's margin: one unit before
    // the modules and two after; at least what the symbol needs.
    if (settings.quiet_zone) {
        if (!multiply(*settings.quiet_zone, g.module_width, before)) return std::nullopt;
        after = before;
    } else {
        before = margin_unit;
        if (!multiply(2, margin_unit, after)) return std::nullopt;
    }
    if (!multiply(symbol.min_quiet_zone, g.module_width, least)) return std::nullopt;
    before = std::max(before, least);
    after = std::max(after, least);
    if (!multiply(static_cast<long long>(symbol.modules.size()), g.module_width, modules)) return std::nullopt;
    if (symbol.frame_unit > 0 && settings.frame > 0 &&
        (!multiply(settings.frame, symbol.frame_unit, g.frame) || !multiply(g.frame, g.module_width, g.frame)))
        return std::nullopt;
    // Room in the margins for the layout's text outside the bars.
    if (g.layout && caption && modules < max_image_pixels)
        for (const caption_piece& p : g.layout->pieces) {
            const int font = piece_font(p, settings.caption_font);
            const long long start = piece_start(p, font, g.module_width);
            // A module of white beyond the text, too.
            before = std::max(before, g.module_width - start);
            after = std::max(after, start + text_width(p.text, font) + g.module_width - modules);
        }
    long long frames = 0;
    if (!multiply(2, g.frame, frames) || !add(before, modules, length) || !add(length, after, length) ||
        !add(length, frames, length))
        return std::nullopt;
    g.first_module = g.frame + before;
    g.bar_reduction = settings.bar_width_reduction;

    long long bars = 0;
    if (g.layout) {
        // Across: the headline, the bars (the add-on's below its digits),
        // the longer bars and the digits under the bars, nothing clipped.
        const text_layout& layout = *g.layout;
        const long long headline = caption ? band_of(layout, text_place::headline, settings.caption_font, 2) : 0;
        const long long above = caption ? band_of(layout, text_place::above_bars, settings.caption_font, 2) : 0;
        g.length = length;
        g.bar_top = g.frame + headline;
        g.raised_top = g.bar_top + std::min<long long>(above, settings.bar_height);
        if (!add(g.bar_top, settings.bar_height, g.bar_end)) return std::nullopt;
        g.text_top = g.bar_end + 1;
        int longest = 0;
        for (const bar_range& r : layout.ranges) longest = std::max(longest, r.longer);
        long long longer = 0, bottom = 0;
        if (!multiply(longest, g.module_width, longer) || !add(g.bar_end, longer, bottom)) return std::nullopt;
        if (caption) bottom = std::max(bottom, g.text_top + band_of(layout, text_place::below, settings.caption_font));
        g.breadth = bottom;
    } else {
        // The caption's width, if that is more.
        if (caption && !multiply(static_cast<long long>(symbol.caption.size()), caption->char_width, caption_width))
            return std::nullopt;
        g.length = std::max(length, caption_width);
        if (!add(settings.bar_height, caption ? caption->band : 0, bars) || !add(bars, frames, g.breadth))
            return std::nullopt;
        g.bar_top = g.frame;
        // The bars reach line bar_height (the light line above a caption)
        // unless a frame closes them.
        g.bar_end = g.frame > 0 ? g.frame + settings.bar_height : std::min(static_cast<long long>(settings.bar_height) + 1, g.breadth);
        g.raised_top = g.bar_top;
        g.text_top = frames + settings.bar_height + 2;
        if (g.frame == 0) g.mirror_shift = 1 - bottom_up_offset(settings);
    }
    g.width = settings.orientation == 0 ? g.length : g.breadth;
    g.height = settings.orientation == 0 ? g.breadth : g.length;
    return g;
}

std::vector<placed_text> placed_texts(const encoded_symbol& symbol, const render_settings& settings,
                                      const symbol_geometry& g) {
    std::vector<placed_text> out;
    const caption_metrics* caption = caption_for(settings.caption_font);
    if (!caption) return out;
    const bool up = settings.orientation != 0;
    if (!g.layout) {
        const long long width = text_width(symbol.caption, settings.caption_font);
        const long long room = std::min<long long>(caption->glyph_height, g.breadth - g.text_top);
        if (up)
            out.push_back({symbol.caption, settings.caption_font, g.text_top, g.length / 2 + width / 2, true, room});
        else
            out.push_back({symbol.caption, settings.caption_font, (g.length - width) / 2, g.text_top, false, room});
        return out;
    }
    for (const caption_piece& p : g.layout->pieces) {
        const int font = piece_font(p, settings.caption_font);
        const long long along = g.first_module + piece_start(p, font, g.module_width);
        const long long width = text_width(p.text, font);
        const long long across = p.place == text_place::below        ? g.text_top
                                 : p.place == text_place::above_bars ? g.bar_top
                                                                     : g.frame;
        const long long room = caption_for(font)->glyph_height;
        switch (settings.orientation) {
        case 1: out.push_back({p.text, font, across, g.length - along - 1 + g.mirror_shift, true, room}); break;
        case 2: out.push_back({p.text, font, across, along + width - 1, true, room}); break;
        default: out.push_back({p.text, font, along, across, false, room}); break;
        }
    }
    return out;
}

size_check check_image_size(const encoded_symbol& symbol, const render_settings& settings, long long pixel_cap) {
    const std::optional<symbol_geometry> g = symbol_layout(symbol, settings);
    if (!g || g->width <= 0 || g->height <= 0 || g->width > max_image_side || g->height > max_image_side ||
        g->width * g->height > max_image_pixels)
        return size_check::too_large;
    return g->width * g->height > pixel_cap ? size_check::over_cap : size_check::fits;
}

long long narrowest_bar(const encoded_symbol& symbol, const render_settings& settings) {
    std::optional<symbol_geometry> g = symbol_layout(symbol, settings);
    if (!g) return 0;
    g->bar_reduction = 0;
    long long narrowest = 0;
    for_each_dark_run(symbol.modules, *g, [&](long long, long long run) {
        narrowest = narrowest == 0 ? run : std::min(narrowest, run);
    });
    return narrowest;
}

namespace {
// Each bar takes a palette entry of its own; once the 256 entries are all
// taken, later bars (and the caption) share the last one, which is black.
// The entries are taken in order, as gdImageColorAllocate takes them from
// a new image, without its search for a freed one.
int allocate_black(gdImagePtr image) {
    if (image->colorsTotal >= gdMaxColors) return gdMaxColors - 1;
    const int colour = image->colorsTotal++;
    image->red[colour] = image->green[colour] = image->blue[colour] = 0;
    image->alpha[colour] = gdAlphaOpaque;
    image->open[colour] = 0;
    return colour;
}

// The caption fonts' glyphs, set straight into the palette image: printable
// ASCII as gd's own fonts draw it (gdImageString; up: gdImageStringUp),
// bytes 0xA0 to 0xFF as ISO 8859-1 (gd's fonts are ISO 8859-2), and the
// bytes no font has a glyph for (controls, 0x7F to 0x9F) as blank cells,
// as a space, which the SVG writes too.
void draw_text(gdImagePtr image, int font_number, int x, int y, std::string_view text, int colour, bool up) {
    const gdFontPtr font = caption_for(font_number)->font();
    const int width = gdImageSX(image), height = gdImageSY(image);
    const auto set = [&](int gx, int gy) {
        // Up: glyph row gy goes to column x + gy, glyph column gx to row y - gx.
        const int px = up ? x + gy : x + gx, py = up ? y - gx : y + gy;
        if (px >= 0 && px < width && py >= 0 && py < height) image->pixels[py][px] = static_cast<unsigned char>(colour);
    };
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            const char* bits = font->data + static_cast<std::ptrdiff_t>(c - font->offset) * font->w * font->h;
            for (int gy = 0; gy < font->h; ++gy)
                for (int gx = 0; gx < font->w; ++gx)
                    if (bits[gy * font->w + gx]) set(gx, gy);
        } else if (c >= latin1_first) {
            const latin1_glyph glyph = glyph_of(font_number, c);
            for (std::size_t gy = 0; gy < glyph.rows.size(); ++gy)
                for (int gx = 0; gx < glyph.width; ++gx)
                    if (glyph.rows[gy] >> (glyph.width - 1 - gx) & 1) set(gx, static_cast<int>(gy));
        }
        if (up)
            y -= font->w;
        else
            x += font->w;
    }
}
}  // namespace

namespace {

// Fills a rectangle, clipped to the image.
void fill_rect(gdImagePtr image, const pixel_rect& r, int colour) {
    const long long x0 = std::max(r.x, 0LL), x1 = std::min(r.x + r.width, static_cast<long long>(gdImageSX(image)));
    const long long y0 = std::max(r.y, 0LL), y1 = std::min(r.y + r.height, static_cast<long long>(gdImageSY(image)));
    for (long long y = y0; y < y1 && x0 < x1; ++y)
        std::memset(image->pixels[y] + x0, colour, static_cast<std::size_t>(x1 - x0));
}

void copy_first_row(gdImagePtr image, int bar_height) {
    const int rows = std::min(bar_height + 1, gdImageSY(image));
    for (int y = 1; y < rows; ++y)
        std::memcpy(image->pixels[y], image->pixels[0], static_cast<std::size_t>(gdImageSX(image)));
}

}  // namespace

image_ptr render_barcode(const encoded_symbol& symbol, const render_settings& settings) {
    quiet_gd();
    // render() has judged the sizes: within the side limit, every position is an int.
    const symbol_geometry g = *symbol_layout(symbol, settings);

    image_ptr image(gdImageCreate(static_cast<int>(g.width), static_cast<int>(g.height)));
    if (!image) return nullptr;
    gdImageColorAllocate(image.get(), 255, 255, 255);  // entry 0, the background

    // Every bar takes a palette entry of its own, in drawing order. Plain
    // horizontal bars all span the same rows: their first row is filled, then
    // copied to the others.
    const bool first_row_only = !g.layout && g.frame == 0 && settings.orientation == 0;
    for_each_bar_rect(symbol, settings, g, [&](pixel_rect r) {
        if (first_row_only) r.height = 1;
        fill_rect(image.get(), r, allocate_black(image.get()));
    });
    if (first_row_only) copy_first_row(image.get(), settings.bar_height);

    // The caption colour is allocated in every run, drawn or not.
    const int caption_colour = allocate_black(image.get());
    for (const placed_text& t : placed_texts(symbol, settings, g))
        draw_text(image.get(), t.font, static_cast<int>(t.x), static_cast<int>(t.y), t.text, caption_colour, t.up);
    return image;
}

}  // namespace barimg
