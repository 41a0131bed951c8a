// Code 39 (ISO/IEC 16388) framed by its start/stop character, with the
// optional modulus-43 check character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symbologies/elements.hpp"
#include "symbologies/symbol.hpp"

namespace barimg {

// The nine-element pattern of a character; characters outside the table,
// '*' among them, take the start/stop pattern.
std::string_view code39_pattern(char character);

// The value 0 to 42 of a Code 39 data character in the order of ISO/IEC
// 16388 (0-9, A-Z, - . space $ / + %), exactly as given: -1 for a lower-case
// letter, a backslash and every other byte.
int code39_value(char character);

// Narrow, wide and gap widths of a width class.
element_widths code39_widths(int width_class);

std::string build_code39_modules(std::string_view data, int width_class);

// The modulus-43 check character: lower case unless the data holds an
// upper-case letter. Characters outside the table count nothing.
char code39_check_character(std::string_view data);

// The symbol of the data, with its check character when `check` asks for it;
// the caption is the data as given followed by that character.
encode_result encode_code39(std::string_view data, bool check, int width_class);

}  // namespace barimg
