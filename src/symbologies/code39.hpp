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

// Narrow, wide and gap widths of a width class.
element_widths code39_widths(int width_class);

std::string build_code39_modules(std::string_view data, int width_class);
encoded_result make_code39(std::string_view data, int width_class);

// Appends the modulus-43 check character and returns it: lower case unless
// the data holds an upper-case letter. Characters outside the table count nothing.
char append_code39_check(std::string& data);

}  // namespace barimg
