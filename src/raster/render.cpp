#include "raster/render.hpp"


#include <algorithm>
#include <array>
#include <cstring>

#include "raster/caption_fonts.hpp"
#include "raster/quiet_gd.hpp"

namespace barimg {
image_size barcode_image_size(std::size_t module_count, int unit_scale, const render_settings& settings) {
    const long long pixel_unit = static_cast<long long>(settings.unit_width) * unit_scale;
    const caption_metrics* caption = caption_for(settings.caption_font);
    const long long band = caption ? caption->band : 0;
    const long long caption_width =
        caption ? static_cast<long long>(settings.caption_text.size()) * caption->char_width : 0;
    // The quiet zone on both ends, or one unit of margin before the modules
    // and two after; or the caption's width if that is more.
    const long long margins = settings.quiet_zone ? 2LL * *settings.quiet_zone : 3;
    long long length = pixel_unit * (static_cast<long long>(module_count) + margins);
    if (caption_width > length) length = caption_width;
    const long long breadth = settings.bar_height + band;
    if (settings.orientation == 0) return {length, breadth};
    return {breadth, length};
}

size_check check_image_size(std::size_t module_count, int unit_scale, const render_settings& settings,
                            long long pixel_cap) {
    const image_size size = barcode_image_size(module_count, unit_scale, settings);
    if (size.width > max_image_side || size.height > max_image_side || size.width * size.height > max_image_pixels)
        return size_check::too_large;
    return size.width * size.height > pixel_cap ? size_check::over_cap : size_check::fits;
}

long long first_module_position(int unit_scale, const render_settings& settings) {
    const long long pixel_unit = static_cast<long long>(settings.unit_width) * unit_scale;
    return settings.quiet_zone ? pixel_unit * *settings.quiet_zone : pixel_unit;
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

int draw_bar_run(gdImagePtr image, int position, int bar_height, char module, int run_width, int orientation,
                 int bottom_up_offset) {
    if (module != '1') return position + run_width;
    const int colour = allocate_black(image);
    // The bars reach line bar_height, one past them: it is the light line
    // above a caption, or falls outside an image without one. Pixels are set
    // a line at a time; a horizontal symbol's first row is copied to the
    // others once all its bars are in (copy_first_row).
    const int width = gdImageSX(image), height = gdImageSY(image);
    const auto fill = [&](int y, int x0, int x1) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width - 1);
        if (y >= 0 && y < height && x0 <= x1)
            std::memset(image->pixels[y] + x0, colour, static_cast<std::size_t>(x1 - x0 + 1));
    };
    const int last = position + run_width - 1;
    switch (orientation) {
    case 1:
        for (int y = height - last - bottom_up_offset; y <= height - position - bottom_up_offset; ++y)
            fill(y, 0, bar_height);
        break;
    case 2:
        for (int y = position; y <= last; ++y) fill(y, 0, bar_height);
        break;
    default:
        fill(0, position, last);
        break;
    }
    return position + run_width;
}

void copy_first_row(gdImagePtr image, int bar_height) {
    const int rows = std::min(bar_height + 1, gdImageSY(image));
    for (int y = 1; y < rows; ++y)
        std::memcpy(image->pixels[y], image->pixels[0], static_cast<std::size_t>(gdImageSX(image)));
}

image_ptr render_barcode(std::string_view modules, int unit_scale, const render_settings& settings) {
    quiet_gd();
    if (settings.unit_width <= 0 || unit_scale <= 0 || settings.bar_height <= 0) return nullptr;
    if (check_image_size(modules.size(), unit_scale, settings, max_image_pixels) != size_check::fits) return nullptr;
    const image_size size = barcode_image_size(modules.size(), unit_scale, settings);
    // Within the side limit, so an int.
    const int pixel_unit = settings.unit_width * unit_scale;

    image_ptr image(gdImageCreate(static_cast<int>(size.width), static_cast<int>(size.height)));
    if (!image) return nullptr;
    gdImageColorAllocate(image.get(), 255, 255, 255);  // entry 0, the background

    // Each maximal run of equal module characters is one call; every dark
    // run takes a palette entry of its own, in drawing order.
    int position = static_cast<int>(first_module_position(unit_scale, settings));
    std::size_t start = 0;
    while (start < modules.size()) {
        std::size_t end = start + 1;
        while (end < modules.size() && modules[end] == modules[start]) ++end;
        position = draw_bar_run(image.get(), position, settings.bar_height, modules[start],
                                static_cast<int>(end - start) * pixel_unit, settings.orientation,
                                bottom_up_offset(settings));
        start = end;
    }
    if (settings.orientation == 0) copy_first_row(image.get(), settings.bar_height);

    // The caption colour is allocated in every run, drawn or not.
    const int caption_colour = allocate_black(image.get());
    const caption_metrics* caption = caption_for(settings.caption_font);
    if (!caption) return image;

    const std::string& text = settings.caption_text;
    const int length = static_cast<int>(settings.orientation == 0 ? size.width : size.height);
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
