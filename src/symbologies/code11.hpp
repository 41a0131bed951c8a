// Code 11 (USD-8): the digits and '-', framed by its start/stop character,
// with the check characters C and K.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

// The check characters USD-8 recommends: C always, weighted 1 to 10 from the
// right modulo 11; K too when the data is longer than 10 characters, weighted
// 1 to 9 over the data and C. '-' counts 10, and a check value of 10 is '-'.
std::string code11_check_characters(std::string_view data);

// Start, the characters, stop, each followed by its gap. Nothing for a
// character other than a digit or '-'.
std::optional<std::string> build_code11_modules(std::string_view data, int width_class);

// With `check` (-C11) the check characters are appended and shown in the
// caption; without (-C11N) there are none. The length limit counts the data alone.
encode_result encode_code11(std::string_view data, bool check, int width_class);

}  // namespace barimg
