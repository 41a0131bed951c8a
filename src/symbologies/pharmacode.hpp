// One-track Pharmacode (Laetus): a number from 3 to 131070 as narrow and
// wide bars with equal spaces, no start, stop or check.
#pragma once

#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

inline constexpr int pharmacode_min = 3, pharmacode_max = 131070;

// The bars of a number, left to right: '0' narrow, '1' wide. The number is
// the sum over the bars, counted from the right from 0, of 2^i for a narrow
// bar and 2^(i+1) for a wide one.
std::string pharmacode_bars(int number);

// Decimal digits for a number 3 to 131070; the caption is the number.
encode_result encode_pharmacode(std::string_view data, bool check, int width_class);

}  // namespace barimg
