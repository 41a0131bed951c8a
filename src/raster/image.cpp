/*
 * Turns an encoded symbol into image bytes, refusing bad settings before anything is drawn. The
 * vector forms return straight from their own renderers, while JPEG and both PNG forms share one
 * gd image that is drawn, stamped with its resolution and then encoded.
 */
#include "raster/image.hpp"

#include "raster/output.hpp"
#include "raster/pdf_eps.hpp"
#include "raster/svg.hpp"

namespace barimg {

std::string_view media_type(output_format format) {
    switch (format) {
    case output_format::jpeg:
        return "image/jpeg";
    case output_format::svg:
        return "image/svg+xml";
    case output_format::pdf:
        return "application/pdf";
    case output_format::eps:
        return "application/postscript";
    // No default label, so a compiler can warn when a new format is not handled here.
    case output_format::png:
    case output_format::png1:
        break;
    }
    return "image/png";
}

std::optional<std::string> render(const encoded_symbol& symbol, const render_settings& settings,
                                  output_format format) {
    // A reduction must stay below the narrowest bar: if that is 3, 2 passes and 3 is refused. Zero
    // skips the comparison.
    if (settings.unit_width <= 0 || settings.bar_height <= 0 ||
        check_image_size(symbol, settings, max_image_pixels) != size_check::fits ||
        settings.bar_width_reduction < 0 ||
        (settings.bar_width_reduction > 0 && settings.bar_width_reduction >= narrowest_bar(symbol, settings)))
        return std::nullopt;
    switch (format) {
    case output_format::svg: return render_svg(symbol, settings);
    case output_format::pdf: return render_pdf(symbol, settings);
    case output_format::eps: return render_eps(symbol, settings);
    case output_format::jpeg:
    case output_format::png:
    case output_format::png1: break;
    }
    const image_ptr image = render_barcode(symbol, settings);
    // Must precede the resolution call, which writes into the image.
    if (!image) return std::nullopt;
    // The printer's resolution, for the PNG pHYs chunk and the JPEG JFIF density.
    if (settings.dpi > 0) gdImageSetResolution(image.get(), settings.dpi, settings.dpi);
    return encode_image(image.get(), format);
}

}  // namespace barimg
