// Reading the integers of options and settings: one digit reader, two rules
// for what may surround the digits; and lengths with a unit, read exactly.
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

// A length as written in an option: decimal digits, optionally a point and
// up to six more digits, then the unit "mm" or "in" in any letter case
// ("0.33mm", "0.013in", "22.85MM"). Held exactly, in millionths of its unit.
struct length {
    enum class unit { millimetre, inch };
    long long millionths;  // saturating at a million units, beyond every image limit
    unit measured_in;
};

// Nothing when the text is not a length as above.
std::optional<length> read_length(std::string_view text);

// The nearest whole number of dots the length covers at `dots_per_inch`
// (halves rounded up), at least 1 for any length above zero.
long long length_in_dots(length value, int dots_per_inch);

}  // namespace barimg
