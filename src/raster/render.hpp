// Drawing a module string as black bars on white into a gd palette image,
// with an optional caption line in one of gd's built-in bitmap fonts.
#pragma once

#include <gd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace barimg {

struct render_settings {
    int bar_height = 16;       // pixels across the symbol
    int unit_width = 1;        // pixels per module character
    int caption_font = 0;      // 1 to 5 choose a font; anything else: no caption
    int orientation = 0;       // 0 horizontal; 1 bottom up; 2 top down
    std::string caption_text;  // printed as it stands, byte for byte
    // Modules of white on both ends (above and below when vertical); none:
    // one module before the symbol and two after.
    std::optional<int> quiet_zone;
};

struct gd_image_deleter {
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using image_ptr = std::unique_ptr<gdImage, gd_image_deleter>;

// The largest image drawn: gd's and the JPEG format's side limit, and a
// pixel budget that keeps every run small.
inline constexpr long long max_image_side = 65500;
inline constexpr long long max_image_pixels = 1LL << 25;

struct image_size {
    long long width;
    long long height;
};

// The size render_barcode gives these modules, before any limit is applied.
// One module character covers `unit_scale` × `unit_width` pixels.
image_size barcode_image_size(std::size_t module_count, int unit_scale, const render_settings& settings);

enum class size_check { fits, too_large, over_cap };

// Whether the image of these modules keeps within the limits above
// (too_large) and within `pixel_cap` pixels (over_cap).
size_check check_image_size(std::size_t module_count, int unit_scale, const render_settings& settings,
                            long long pixel_cap);

// Where the first module starts along the symbol, in pixels.
long long first_module_position(int unit_scale, const render_settings& settings);

// Rows a bottom-up symbol (orientation 1) is drawn lower than its mirror
// image: 1 with a quiet zone, which then lies whole on both ends; 0 without
// one, which leaves one row less below the first module than the margin.
inline int bottom_up_offset(const render_settings& settings) { return settings.quiet_zone ? 1 : 0; }

// Null when the unit width or bar height is not positive, the image would
// pass the limits above, or gd cannot allocate it.
image_ptr render_barcode(std::string_view modules, int unit_scale, const render_settings& settings);

// Fills one run of equal module characters if it is dark, in the first row
// only for a horizontal symbol; returns the position after it.
int draw_bar_run(gdImagePtr image, int position, int bar_height, char module, int run_width, int orientation,
                 int bottom_up_offset = 0);

// Copies a horizontal symbol's first row to the other rows of its bars.
void copy_first_row(gdImagePtr image, int bar_height);

}  // namespace barimg
