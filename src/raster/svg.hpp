// The vector form: the raster image's bars as rectangles and its caption as
// text, at the same pixel positions, for print.
#pragma once

#include <string>
#include <string_view>

#include "raster/render.hpp"

namespace barimg {

// An SVG document the size of the image render_barcode draws for the same
// arguments (one user unit a pixel): a white background, one rectangle per
// dark run, and each line of text as a monospace <text> in the band of the
// gd font. Call it only for sizes check_image_size accepts.
std::string render_svg(const encoded_symbol& symbol, const render_settings& settings);

// Caption bytes as XML character data: & < > " ' escaped, bytes 0xA0 to
// 0xFF as the ISO 8859-1 characters in UTF-8, and the bytes no caption font
// has a glyph for (controls, which XML 1.0 cannot hold, and 0x7F to 0x9F)
// as a no-break space, the blank cell the raster draws.
std::string xml_text(std::string_view latin1);

}  // namespace barimg
