// What an encoder hands on for drawing: the module string, how many
// `unit_width`s one module character covers, and the caption. Encoders never
// touch the raster; when they refuse data they say why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace barimg {

struct encoded_symbol {
    std::string modules;  // '1' dark, '0' light, one character per pixel unit
    std::string caption;  // the data as drawn, with any check character
    int unit_scale = 1;   // the EAN family scales the pixel unit by the width class
};

// A symbol, or the reason the encoder refused the data.
struct encode_result {
    std::optional<encoded_symbol> symbol;
    std::string refusal;
};

inline encode_result refused(std::string reason) { return {std::nullopt, std::move(reason)}; }
inline encode_result drawn(std::string modules, std::string caption, int unit_scale = 1) {
    return {encoded_symbol{std::move(modules), std::move(caption), unit_scale}, {}};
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

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool all_digits(std::string_view data) {
    for (char c : data)
        if (!is_digit(c)) return false;
    return true;
}

}  // namespace barimg
