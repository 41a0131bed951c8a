// GS1-128: Application Identifiers and their data, checked as the GS1
// General Specifications define them, encoded after FNC1 in Code 128.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbologies/symbol.hpp"

namespace barimg {

enum class gs1_charset { numeric, cset82 };

// One row of the AI table: an AI, or a range of AIs whose leading digits
// run from `first` to `last` (310 to 316 for the net weights 310n).
struct gs1_ai_row {
    std::string_view first, last;  // leading digits, of equal length
    int ai_digits;                 // length of the AI itself
    int min_length, max_length;    // of its data; equal for a fixed length
    gs1_charset charset;           // of the data after its numeric prefix
    int numeric_prefix = 0;        // leading data digits that are numeric whatever the charset
    bool check_digit = false;      // the last of those digits is a modulus-10 check digit
    bool date = false;             // the data is YYMMDD
    char last_digit_max = '9';     // the AI's own last digit: the decimal places of a measure
};

// The row of a complete AI, or null when GS1 defines no such AI (among those known).
const gs1_ai_row* find_gs1_ai(std::string_view ai);

// The AIs the table knows, for documentation: "00", "01", ..., "310n", ...
std::vector<std::string> known_gs1_ais();

// The element string "(01)09501101530003(17)250101" as Code 128 symbols:
// FNC1, then each AI and its data, FNC1 after a field of variable length
// that is not the last. A refusal names the AI and what is wrong.
struct gs1_parse {
    std::vector<int> symbols;  // bytes and code128_fnc1_symbol
    std::string refusal;
};
gs1_parse parse_gs1(std::string_view element_string);

// -GS1: the caption is the element string as given, with its parentheses.
encode_result encode_gs1_128(std::string_view data, bool check, int width_class);

}  // namespace barimg
