#include "raster/image.hpp"

#include "raster/output.hpp"
#include "raster/svg.hpp"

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

std::optional<std::string> render(const encoded_symbol& symbol, const render_settings& settings,
                                  output_format format) {
    if (settings.unit_width <= 0 || settings.bar_height <= 0 ||
        check_image_size(symbol, settings, max_image_pixels) != size_check::fits)
        return std::nullopt;
    if (format == output_format::svg) return render_svg(symbol, settings);
    const image_ptr image = render_barcode(symbol, settings);
    if (!image) return std::nullopt;
    return encode_image(image.get(), format);
}

}  // namespace barimg
