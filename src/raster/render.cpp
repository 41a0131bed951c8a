#include "raster/render.hpp"


#include <algorithm>
#include <array>
#include <cstring>

#include "raster/caption_fonts.hpp"
#include "raster/quiet_gd.hpp"

namespace barimg {
namespace {

// Sizes come from user values of up to 2^31 - 1 each: every product and sum
// is checked, and one that overflows makes the whole layout unrepresentable.
bool multiply(long long a, long long b, long long& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add(long long a, long long b, long long& out) { return !__builtin_add_overflow(a, b, &out); }

}  // namespace

std::optional<symbol_geometry> symbol_layout(const encoded_symbol& symbol, const render_settings& settings) {
    const caption_metrics* caption = caption_for(settings.caption_font);
    symbol_geometry g{};
    long long margin_unit = 0, before = 0, after = 0, modules = 0, length = 0, caption_width = 0;
    if (!multiply(settings.unit_width, symbol.module_scale, g.module_width) ||
        !multiply(settings.unit_width, symbol.margin_scale, margin_unit))
        return std::nullopt;
    // The quiet zone on both ends, or the symbol's margin: one unit before
    // the modules and two after.
    if (settings.quiet_zone) {
        if (!multiply(*settings.quiet_zone, g.module_width, before)) return std::nullopt;
        after = before;
    } else {
        before = margin_unit;
        if (!multiply(2, margin_unit, after)) return std::nullopt;
    }
    if (!multiply(static_cast<long long>(symbol.modules.size()), g.module_width, modules) ||
        !add(before, modules, length) || !add(length, after, length))
        return std::nullopt;
    // The caption's width, if that is more.
    if (caption && !multiply(static_cast<long long>(symbol.caption.size()), caption->char_width, caption_width))
        return std::nullopt;
    g.length = std::max(length, caption_width);
    if (!add(settings.bar_height, caption ? caption->band : 0, g.breadth)) return std::nullopt;
    g.first_module = before;
    g.bar_reduction = settings.bar_width_reduction;
    g.width = settings.orientation == 0 ? g.length : g.breadth;
    g.height = settings.orientation == 0 ? g.breadth : g.length;
    return g;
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

// The glyphs of gd's bitmap fonts, pixel for pixel as gdImageString (up:
// gdImageStringUp) sets them, straight into the palette image.
void draw_text(gdImagePtr image, gdFontPtr font, int x, int y, const std::string& text, int colour, bool up) {
    const int width = gdImageSX(image), height = gdImageSY(image);
    for (unsigned char c : text) {
        const int glyph = static_cast<int>(c) - font->offset;
        if (glyph >= 0 && glyph < font->nchars) {
            const char* bits = font->data + static_cast<std::ptrdiff_t>(glyph) * font->w * font->h;
            for (int gy = 0; gy < font->h; ++gy)
                for (int gx = 0; gx < font->w; ++gx) {
                    if (!bits[gy * font->w + gx]) continue;
                    // Up: glyph row gy goes to column x + gy, glyph column gx to row y - gx.
                    const int px = up ? x + gy : x + gx, py = up ? y - gx : y + gy;
                    if (px >= 0 && px < width && py >= 0 && py < height)
                        image->pixels[py][px] = static_cast<unsigned char>(colour);
                }
        }
        if (up)
            y -= font->w;
        else
            x += font->w;
    }
}
}  // namespace

namespace {

// Fills one dark run: the first row only for a horizontal symbol, whose
// first row is copied to the others once all its bars are in.
void draw_bar_run(gdImagePtr image, const render_settings& settings, int position, int run_width) {
    const int colour = allocate_black(image);
    // The bars reach line bar_height, one past them: it is the light line
    // above a caption, or falls outside an image without one.
    const int width = gdImageSX(image), height = gdImageSY(image), bar_height = settings.bar_height;
    const auto fill = [&](int y, int x0, int x1) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width - 1);
        if (y >= 0 && y < height && x0 <= x1)
            std::memset(image->pixels[y] + x0, colour, static_cast<std::size_t>(x1 - x0 + 1));
    };
    const int last = position + run_width - 1;
    switch (settings.orientation) {
    case 1: {
        const int offset = bottom_up_offset(settings);
        for (int y = height - last - offset; y <= height - position - offset; ++y) fill(y, 0, bar_height);
        break;
    }
    case 2:
        for (int y = position; y <= last; ++y) fill(y, 0, bar_height);
        break;
    default:
        fill(0, position, last);
        break;
    }
}

void copy_first_row(gdImagePtr image, int bar_height) {
    const int rows = std::min(bar_height + 1, gdImageSY(image));
    for (int y = 1; y < rows; ++y)
        std::memcpy(image->pixels[y], image->pixels[0], static_cast<std::size_t>(gdImageSX(image)));
}

}  // namespace

image_ptr render_barcode(const encoded_symbol& symbol, const render_settings& settings) {
    quiet_gd();
    if (settings.unit_width <= 0 || symbol.module_scale <= 0 || symbol.margin_scale <= 0 || settings.bar_height <= 0)
        return nullptr;
    if (check_image_size(symbol, settings, max_image_pixels) != size_check::fits) return nullptr;
    // Within the side limit, so every position is an int.
    const symbol_geometry g = *symbol_layout(symbol, settings);

    image_ptr image(gdImageCreate(static_cast<int>(g.width), static_cast<int>(g.height)));
    if (!image) return nullptr;
    gdImageColorAllocate(image.get(), 255, 255, 255);  // entry 0, the background

    // Every dark run takes a palette entry of its own, in drawing order.
    for_each_dark_run(symbol.modules, g, [&](long long position, long long run) {
        draw_bar_run(image.get(), settings, static_cast<int>(position), static_cast<int>(run));
    });
    if (settings.orientation == 0) copy_first_row(image.get(), settings.bar_height);

    // The caption colour is allocated in every run, drawn or not.
    const int caption_colour = allocate_black(image.get());
    const caption_metrics* caption = caption_for(settings.caption_font);
    if (!caption) return image;

    const std::string& text = symbol.caption;
    const int length = static_cast<int>(g.length);
    const int caption_width = static_cast<int>(text.size()) * caption->char_width;
    if (settings.orientation == 0)
        draw_text(image.get(), caption->font(), (length - caption_width) / 2, settings.bar_height + 2, text,
                  caption_colour, false);
    else
        draw_text(image.get(), caption->font(), settings.bar_height + 2, length / 2 + caption_width / 2, text,
                  caption_colour, true);
    return image;
}

}  // namespace barimg
