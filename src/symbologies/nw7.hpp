// NW-7 (Codabar): drawn character for character; the data carries its own
// start and stop letters (a to d).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symbologies/elements.hpp"
#include "symbologies/symbol.hpp"

namespace barimg {

// The seven-element pattern of a character, or nothing when it has none.
std::optional<std::string_view> nw7_pattern(char character);

element_widths nw7_widths(int width_class);

// Nothing when a character has no pattern.
std::optional<std::string> build_nw7_modules(std::string_view data, int width_class);
// Why data is no symbol readers take (a start or stop letter missing, one
// inside, or fewer than 2 characters between them), or nothing.
std::optional<std::string> nw7_frame_refusal(std::string_view data);

// NW-7 has no check character here; `check` is ignored.
encode_result encode_nw7(std::string_view data, bool check, int width_class);

}  // namespace barimg
