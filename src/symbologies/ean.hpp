// The EAN/UPC family of ISO/IEC 15420: EAN-13, UPC-A, EAN-8 and UPC-E,
// chosen by the length of the data (13, 12, 8 and 7 digits).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

// Builders: the member's module string, or nothing when the data is not
// exactly the member's number of decimal digits.
std::optional<std::string> build_ean13_modules(std::string_view data);
std::optional<std::string> build_upca_modules(std::string_view data);
std::optional<std::string> build_ean8_modules(std::string_view data);
// Seven characters: number system '0' or '1', then the six UPC-E digits.
// The check digit is carried only by the parity pattern of the six digits.
std::optional<std::string> build_upce_modules(std::string_view data);

// The check digit of a UPC-E symbol, computed over its UPC-A expansion.
int upce_check_digit(std::string_view data);

// Entries: the width class scales the pixel unit of every module.
encoded_result make_ean13(std::string_view data, int width_class);
encoded_result make_upca(std::string_view data, int width_class);
encoded_result make_ean8(std::string_view data, int width_class);
encoded_result make_upce(std::string_view data, int width_class);

}  // namespace barimg
