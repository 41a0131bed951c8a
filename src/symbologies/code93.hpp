// Code 93 (ANSI/AIM BC5) in full ASCII: every byte 0 to 127, the two check
// characters C and K always appended, as the symbology requires.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbologies/symbol.hpp"

namespace barimg {

// The symbol character values of the data: the 43 data characters as
// themselves (0 to 42), every other byte up to 127 as one of the shifts
// ($) (%) (/) (+) (43 to 46) and a letter. Nothing for bytes above 127.
std::optional<std::vector<int>> code93_values(std::string_view data);

// The check value over values, weighted 1, 2, ... from the right and
// starting again at 1 after `max_weight` (20 for C, 15 for K), modulo 47.
int code93_check_value(const std::vector<int>& values, int max_weight);

// Start, the values, C, K, stop and the termination bar, in modules.
std::string build_code93_modules(std::vector<int> values);

// The caption is the data as given: C and K are no data. Modules are
// fixed (9 to a symbol character), so the width class scales the module.
encode_result encode_code93(std::string_view data, bool check, int width_class);

}  // namespace barimg
