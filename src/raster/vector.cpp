/*
 * Turns the raster's layout into what vector writers need: rectangles in image coordinates,
 * caption lines with their font metrics, and decimal strings. The rectangles and captions stay in
 * whole pixels. Both decimal functions scale a ratio to an integer and share one formatter, so no
 * floating point enters the output.
 */
#include "raster/vector.hpp"

#include "raster/caption_fonts.hpp"

namespace barimg {

pixel_rect place(const render_settings& settings, const symbol_geometry& g, long long along, long long along_length,
                 long long across, long long across_length) {
    switch (settings.orientation) {
    // Bottom up, the far end of the stretch becomes the rectangle's top: with length 100 and no
    // shift, 3 pixels at 10 give y 87.
    case 1: return {across, g.length - along - along_length + g.mirror_shift, across_length, along_length};
    case 2: return {across, along, across_length, along_length};
    default: return {along, across, along_length, across_length};
    }
}

std::vector<caption_placement> place_captions(const encoded_symbol& symbol, const render_settings& settings,
                                              const symbol_geometry& g) {
    std::vector<caption_placement> out;
    for (const placed_text& t : placed_texts(symbol, settings, g)) {
        // The dereference relies on placed_texts giving only fonts that caption_for knows.
        const caption_metrics& font = *caption_for(t.font);
        out.push_back({t.text, t.x, t.y, t.up, font.glyph_height, t.room, font.char_width,
                       static_cast<long long>(t.text.size()) * font.char_width});
    }
    return out;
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
    // Restores the zeros to_string drops: 1005 at two places leaves 5, padded to "05", giving
    // 10.05.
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
    // Taking 1 off lowers only exact quotients: 9648/300 at five places gives 32.15999, not 32.16.
    return fixed_point((numerator * power_of_ten(places) - 1) / denominator, places);
}

}  // namespace barimg
