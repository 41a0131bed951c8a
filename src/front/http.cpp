#include "front/http.hpp"

#include <string>

#include "raster/render.hpp"

namespace barimg {

std::string_view media_type(output_format format) {
    switch (format) {
    case output_format::jpeg:
        return "image/jpeg";
    case output_format::svg:
        return "image/svg+xml";
    case output_format::png:
    case output_format::png1:
        break;
    }
    return "image/png";
}

std::string content_type_header(output_format format) {
    return "Content-type: " + std::string(media_type(format)) + "\n\n";
}

long long server_pixel_cap(const char* setting) {
    if (!setting || !*setting) return default_server_pixel_cap;
    long long value = 0;
    for (const char* c = setting; *c; ++c) {
        if (*c < '0' || *c > '9') return default_server_pixel_cap;
        value = value * 10 + (*c - '0');
        if (value > max_image_pixels) return max_image_pixels;
    }
    return value > 0 ? value : default_server_pixel_cap;
}

}  // namespace barimg
