// The raster forms, encoded completely in memory so that a failure is
// known before a single byte is written.
#pragma once

#include <gd.h>

#include <optional>
#include <string>
#include <string_view>

#include "raster/image.hpp"

namespace barimg {

// JPEG at the codec's default quality, palette PNG, or one-bit PNG. The
// one-bit form cuts the written palette to white and black: every bar and
// caption index is non-zero and packs to 1. The image's gd resolution goes
// into the PNG pHYs chunk and the JPEG JFIF density. Nothing when gd fails,
// or for the vector forms, which are drawn from the modules (raster/vector.hpp).
std::optional<std::string> encode_image(gdImagePtr image, output_format format);

}  // namespace barimg
