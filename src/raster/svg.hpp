// The vector form: the raster image's bars as rectangles and its caption as
// text, at the same pixel positions, for print.
#pragma once

#include <string>
#include <string_view>

#include "raster/render.hpp"

namespace barimg {

// An SVG document the size of the image render_barcode draws for the same
// arguments (one user unit a pixel): a white background, one rectangle per
// dark run, and the caption as one monospace <text> in the band of the gd
// font. Call it only for sizes check_image_size accepts.
std::string render_svg(const encoded_symbol& symbol, const render_settings& settings);

// Caption bytes as XML character data: & < > " ' escaped, bytes 128 to 255
// as the ISO 8859-1 characters in UTF-8, control characters (which XML 1.0
// cannot hold) as U+FFFD.
std::string xml_text(std::string_view latin1);

}  // namespace barimg
