// What the web entries say about an image before its bytes.
#pragma once

#include <string>
#include <string_view>

#include "raster/output.hpp"

namespace barimg {

// "image/png" or "image/jpeg".
std::string_view media_type(output_format format);

// The header line of web mode: "Content-type: image/png\n\n" or "Content-type: image/jpeg\n\n".
std::string content_type_header(output_format format);

}  // namespace barimg
