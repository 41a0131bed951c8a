// The raster's one entry: a symbol's modules and caption in, the bytes of
// its image in one of the output forms out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "raster/render.hpp"
#include "symbologies/symbol.hpp"

namespace barimg {

enum class output_format { jpeg, png, png1, svg, pdf, eps };

// "image/jpeg", "image/png" (both PNG forms), "image/svg+xml", "application/pdf"
// or "application/postscript".
std::string_view media_type(output_format format);

// The whole image, encoded in memory so that a failure is known before a
// single byte is written: every form draws the same bars at the same
// pixels. Nothing when the image would pass the size limits, the bar width
// reduction would leave a bar no pixel wide, or the image could not be encoded.
std::optional<std::string> render(const encoded_symbol& symbol, const render_settings& settings,
                                  output_format format);

}  // namespace barimg
