// What an encoder hands on for drawing: the module string and how many
// `unit_width`s one module character covers. Encoders never touch the raster.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace barimg {

struct encoded_symbol {
    std::string modules;  // '1' dark, '0' light, one character per pixel unit
    int unit_scale = 1;   // the EAN family scales the pixel unit by the width class
};

// Every symbology entry: data (read only) and width class 1 to 6 in, the
// symbol out, or nothing when the entry refuses the data.
using encoded_result = std::optional<encoded_symbol>;

inline encoded_result as_symbol(std::optional<std::string> modules, int unit_scale = 1) {
    if (!modules) return std::nullopt;
    return encoded_symbol{std::move(*modules), unit_scale};
}

inline bool all_digits(std::string_view data) {
    for (char c : data)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace barimg
