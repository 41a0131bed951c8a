// Reading images back: PNG header fields, pixels, and what real decoders see.
#pragma once

#include <optional>
#include <string>

#include "raster/render.hpp"

namespace barimg_test {

struct png_header {
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int colour_type = 0;      // 3 is a palette image
    int interlace = 0;
    int palette_entries = 0;  // from the PLTE chunk
    bool has_transparency = false;
};

std::optional<png_header> read_png_header(const std::string& bytes);

// A PNG or JPEG, by its signature; null when gd cannot read it.
barimg::image_ptr load_image(const std::string& bytes);

bool is_dark(gdImagePtr image, int x, int y);

// "hash width height": FNV-1a 64 over every pixel's RGB, row by row; empty
// when the image does not load.
std::string pixel_hash(const std::string& bytes);

// Where two images differ, by size or by the colour of a pixel; empty when
// they show the same pixels, whatever their encoding.
std::string pixel_difference(const std::string& a_bytes, const std::string& b_bytes);

// '1' for dark and '0' for light pixels, `count` of them from (x, y) on,
// stepping by (dx, dy).
std::string sample_line(gdImagePtr image, int x, int y, int dx, int dy, int count);

enum class decoder { zbar, zxing };
const char* decoder_name(decoder d);

// What the decoder reads from the image, with `quiet_zone` white pixels
// padded around it first; empty when it finds nothing.
std::string decode(decoder d, const std::string& image_bytes, int quiet_zone = 20);

// Whether what ZXingReader -bytes wrote is the main symbol `main`, at times
// with its add-on after a space, read once or more (each reading written
// right after the one before).
bool reads_main_symbol(const std::string& reading, const std::string& main, const std::string& addon);

}  // namespace barimg_test
