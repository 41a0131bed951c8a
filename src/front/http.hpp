// What the web entries say about an image before its bytes.
#pragma once

#include <string>
#include <string_view>

#include "raster/output.hpp"

namespace barimg {

// "image/png", "image/jpeg" or "image/svg+xml".
std::string_view media_type(output_format format);

// The header line of web mode: "Content-type: image/png\n\n" or "Content-type: image/jpeg\n\n".
std::string content_type_header(output_format format);

// What one web request may cost: images above this many pixels are
// refused. 2^22 keeps the worst request near a tenth of a second and a few
// megabytes.
inline constexpr long long default_server_pixel_cap = 1LL << 22;

// The cap the server's configuration sets in BARIMG_MAX_PIXELS (null: not
// set): a positive number, at most the program's own limit; anything
// unreadable keeps the default.
long long server_pixel_cap(const char* setting);

}  // namespace barimg
