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

// The UPC-A number (11 digits, no check digit) whose zero suppression
// seven digits are; nothing for the other forms, which would give a GTIN a
// second symbol. The UPC-E check digit is the UPC-A number's.
std::optional<std::string> expand_upce(std::string_view data);

// The member chosen by the length of the data, with the modulus-10 check
// digit appended first when `check` asks for it (12 digits become an EAN-13).
// A given check digit must be right, and a UPC-E a real zero suppression.
// The width class scales the pixel unit of every module.
// Data "DIGITS+NN" or "DIGITS+NNNNN" adds an EAN-2 or EAN-5 add-on after
// the main symbol (not after an EAN-8); with `check`, the main part's check
// digit is appended. Every symbol carries its retail text layout.
encode_result encode_ean(std::string_view data, bool check, int width_class);

// ISBN-13 (978/979, modulus-10 check) or ISBN-10 (modulus-11 check, X for
// 10; drawn as its ISBN-13), hyphens or spaces between the digits, with an
// optional "+NNNNN" or "+NN" add-on; the retail layout heads it "ISBN ...".
encode_result encode_isbn(std::string_view data, bool check, int width_class);

// ISSN (7 digits and a modulus-11 check character, an optional 2-digit
// variant after it) as EAN-13 977 + the digits + the variant + the check
// digit, with an optional add-on; the retail layout heads it "ISSN NNNN-NNNC".
encode_result encode_issn(std::string_view data, bool check, int width_class);

}  // namespace barimg
