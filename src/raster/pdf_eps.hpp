// The page forms, PDF and EPS: the symbol the SVG draws, as filled
// rectangles and a line of Courier, one pixel 1 / dpi inch, for print.
#pragma once

#include <string>
#include <string_view>

#include "raster/render.hpp"

namespace barimg {

// A one-page PDF whose MediaBox is the image at vector_dpi (settings): a
// white background, the bars at the raster's pixels, the caption in the
// standard Courier (nothing embedded) in the band of the gd font, all in one
// uncompressed content stream. Call it only for sizes check_image_size accepts.
std::string render_pdf(const encoded_symbol& symbol, const render_settings& settings);

// The same as Encapsulated PostScript (EPSF 3.0), its BoundingBox the image.
std::string render_eps(const encoded_symbol& symbol, const render_settings& settings);

// Bytes as a string of PostScript or PDF, which share its syntax: in
// parentheses, with ( ) \ escaped and every byte outside printable ASCII
// written as its octal escape, so the file stays 7-bit text.
std::string postscript_string(std::string_view bytes);

}  // namespace barimg
