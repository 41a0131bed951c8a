// The two-of-five family: Industrial 2 of 5 (each digit in five bars) and
// Interleaved 2 of 5 (digit pairs in bars and the spaces between them).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symbologies/elements.hpp"
#include "symbologies/symbol.hpp"

namespace barimg {

// The five-element code of a digit, or the Interleaved 2 of 5 start ('s')
// or stop ('e'), in either case; nothing for any other character.
std::optional<std::string_view> itf_pattern(char character);

// The nine-element Industrial 2 of 5 pattern of a digit: its code in the
// bars, narrow spaces between them.
std::optional<std::string_view> industrial25_pattern(char character);

element_widths industrial25_widths(int width_class);

// Builders and entries refuse data that is not all decimal digits.
std::optional<std::string> build_industrial25_modules(std::string_view data, int width_class);
// Industrial 2 of 5 has no check character; `check` is ignored.
encode_result encode_industrial25(std::string_view data, bool check, int width_class);

// The whole Interleaved 2 of 5 element string: start, the pairs with the
// first digit in the bars and the second in the spaces, stop. An odd digit
// count is padded with a leading '0'.
std::optional<std::string> interleave_itf(std::string_view data);
std::optional<std::string> build_itf_modules(std::string_view data, int width_class);
// With `check`, the modulus-10 check digit is appended before any padding.
encode_result encode_itf(std::string_view data, bool check, int width_class);
// ITF-14: 14 digits with the GTIN check digit verified, or 13 with `check`,
// which appends it; a quiet zone of ten narrow bars at least, and a frame.
encode_result encode_itf14(std::string_view data, bool check, int width_class);

}  // namespace barimg
