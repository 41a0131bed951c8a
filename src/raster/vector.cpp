#include "raster/vector.hpp"

#include "raster/caption_fonts.hpp"

namespace barimg {

std::optional<caption_placement> place_caption(const encoded_symbol& symbol, const render_settings& settings,
                                               const symbol_geometry& g) {
    const caption_metrics* caption = caption_for(settings.caption_font);
    if (!caption) return std::nullopt;
    const long long text_width = static_cast<long long>(symbol.caption.size()) * caption->char_width;
    // gd places a glyph's top at the band's start; a monospace font of the
    // glyph's height has its baseline about four fifths down.
    const long long top = settings.bar_height + 2;
    const long long baseline = top + (caption->glyph_height * 4 + 2) / 5;
    // Centred as render_barcode centres the gd text, with the same integer halves.
    if (settings.orientation == 0)
        return caption_placement{(g.length - text_width) / 2, baseline, false, caption->glyph_height,
                                 caption->char_width, text_width};
    return caption_placement{baseline, g.length / 2 + text_width / 2, true, caption->glyph_height,
                             caption->char_width, text_width};
}

namespace {

long long power_of_ten(int places) {
    long long scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    return scale;
}

// `scaled` / 10^places without trailing zeros after the point.
std::string fixed_point(long long scaled, int places) {
    const long long scale = power_of_ten(places);
    std::string out = std::to_string(scaled / scale);
    if (places <= 0) return out;
    std::string fraction = std::to_string(scaled % scale);
    fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += '.' + fraction;
    return out;
}

}  // namespace

// The callers' values stay far below 2^63 / 10^places.
std::string decimal(long long numerator, long long denominator, int places) {
    return fixed_point(numerator * power_of_ten(places) / denominator, places);
}

std::string decimal_below(long long numerator, long long denominator, int places) {
    return fixed_point((numerator * power_of_ten(places) - 1) / denominator, places);
}

}  // namespace barimg
