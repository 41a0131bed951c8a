// Reading the integers of options and settings: one digit reader, two rules
// for what may surround the digits.
#pragma once

#include <optional>
#include <string_view>

namespace barimg {

// An int as C's atoi reads one: leading white space (space, \t \n \v \f \r),
// one optional sign, then the decimal digits up to the first other byte;
// 0 when no digit follows. A value past the int range saturates at
// INT_MAX or INT_MIN, so that it is refused like any other out of range.
int read_leading_integer(std::string_view text);

// A text of decimal digits and nothing else (no sign, no space), its value
// saturating at `ceiling`; nothing when the text is empty or holds another byte.
std::optional<long long> read_digits(std::string_view text, long long ceiling);

}  // namespace barimg
