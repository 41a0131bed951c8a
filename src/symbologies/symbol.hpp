// What an encoder hands on for drawing: the modules, how many unit widths
// (-D) one module covers, and the caption. Encoders never touch the raster;
// when they refuse data they say why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace barimg {

// Where a piece of human-readable text goes, across the symbol.
enum class text_place {
    below,       // under the bars, in the caption band
    above_bars,  // over the bars it spans, which start below it
    headline,    // a line above the whole symbol
};
enum class text_size { normal, smaller };
// Along the symbol: centred over the modules, or ending one module before
// the first of them, or starting one module after the last.
enum class text_align { centre, before, after };

// One piece of a human-readable layout, placed by modules [first, end)
// (which may lie outside the symbol, in the quiet zones).
struct caption_piece {
    std::string text;
    long long first = 0;
    long long end = 0;
    text_place place = text_place::below;
    text_size size = text_size::normal;
    text_align align = text_align::centre;
};

// Modules [first, end) whose bars are drawn otherwise than the others:
// `longer` modules further down, and starting below the text placed above them.
struct bar_range {
    std::size_t first = 0;
    std::size_t end = 0;
    int longer = 0;
    bool below_text = false;
};

// A layout of human-readable text around the bars, drawn in place of the
// one-line caption when asked for.
struct text_layout {
    std::vector<caption_piece> pieces;
    std::vector<bar_range> ranges;
};

struct encoded_symbol {
    std::string modules;  // '1' dark, '0' light: one character a module
    std::string caption;  // the data as drawn, with any check character
    // Unit widths one module covers: the width class for the codes whose
    // symbol characters have a fixed number of modules (EAN/UPC, Code 128);
    // 1 for the wide/narrow codes, whose width class picks element widths
    // counted in modules.
    int module_scale = 1;
    // Unit widths of the margin drawn without a quiet zone (one before the
    // modules, two after): a module, but Code 128 has always drawn it one
    // unit width wide at every width class, and its images keep that.
    int margin_scale = 1;
    // Modules of quiet zone the symbol needs at least on both ends, whatever
    // the margin or quiet zone asked for.
    int min_quiet_zone = 0;
    // Modules per unit of the bearer-bar frame around the symbol and its
    // quiet zones (the settings give its thickness in these units); 0: the
    // symbol has no frame.
    int frame_unit = 0;
    // The layout drawn in place of the caption when the settings ask for it.
    std::optional<text_layout> layout;
};

// A symbol, or the reason the encoder refused the data.
struct encode_result {
    std::optional<encoded_symbol> symbol;
    std::string refusal;
};

inline encode_result refused(std::string reason) { return {std::nullopt, std::move(reason)}; }
inline encode_result drawn(std::string modules, std::string caption, int module_scale = 1) {
    encoded_symbol symbol;
    symbol.modules = std::move(modules);
    symbol.caption = std::move(caption);
    symbol.module_scale = symbol.margin_scale = module_scale;
    return {std::move(symbol), {}};
}

// Width classes 1 to this; every family's width table has one row per class.
inline constexpr int width_class_count = 6;

// The most characters any symbology but the EAN family takes, check characters included.
inline constexpr std::size_t max_data_length = 31;

// The reason a text of this length is refused, or nothing when it is 1 to max_data_length.
inline std::optional<std::string> length_refusal(std::string_view text, std::string_view what,
                                                 std::string_view unit = "characters") {
    if (!text.empty() && text.size() <= max_data_length) return std::nullopt;
    return std::string(what) + " must be 1 to " + std::to_string(max_data_length) + " " + std::string(unit);
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// How a refusal names a character: quoted when printable, else its byte value.
inline std::string character_name(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) return std::string{'\'', c, '\''};
    return "byte " + std::to_string(byte);
}

inline bool all_digits(std::string_view data) {
    for (char c : data)
        if (!is_digit(c)) return false;
    return true;
}

}  // namespace barimg
