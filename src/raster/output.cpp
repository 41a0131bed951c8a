#include "raster/output.hpp"

#include <memory>

#include "raster/quiet_gd.hpp"

namespace barimg {
namespace {
struct gd_free {
    void operator()(void* p) const { gdFree(p); }
};
}  // namespace

std::optional<std::string> encode_image(gdImagePtr image, output_format format) {
    quiet_gd();
    int size = 0;
    std::unique_ptr<void, gd_free> bytes;
    switch (format) {
    case output_format::jpeg:
        bytes.reset(gdImageJpegPtr(image, &size, -1));
        break;
    case output_format::png1:
        image->colorsTotal = 2;
        bytes.reset(gdImagePngPtr(image, &size));
        break;
    case output_format::png:
        bytes.reset(gdImagePngPtr(image, &size));
        break;
    case output_format::svg:
        return std::nullopt;
    }
    if (!bytes || size <= 0) return std::nullopt;
    return std::string(static_cast<const char*>(bytes.get()), static_cast<std::size_t>(size));
}

}  // namespace barimg
