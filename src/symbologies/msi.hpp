// MSI Plessey: decimal digits, each four bits of a bar and a space, with
// none, one or two check digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

enum class msi_check { none, mod10, mod10_10, mod11, mod11_10 };

// The check digits of digits: modulus 10 (the Luhn sum), or modulus 11
// with the IBM weights 2 to 7 from the right, a value of 10 written as the
// two digits "10"; the double checks take modulus 10 over the data and the first.
std::string msi_check_digits(std::string_view digits, msi_check kind);

// Start, the digits, stop: one element string, no gaps. Nothing for a non-digit.
std::optional<std::string> build_msi_modules(std::string_view digits, int width_class);

// The check kind is the option's, not `check`; the caption is the data with
// its check digits, and the length limit counts the data alone.
encode_result encode_msi(std::string_view data, bool check, int width_class);
encode_result encode_msi10(std::string_view data, bool check, int width_class);
encode_result encode_msi1010(std::string_view data, bool check, int width_class);
encode_result encode_msi11(std::string_view data, bool check, int width_class);
encode_result encode_msi1110(std::string_view data, bool check, int width_class);

}  // namespace barimg
