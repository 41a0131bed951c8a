// Code 128 (ISO/IEC 15417), the whole symbol in one character set A, B or
// C: no shifts and no set changes; a check character only when appended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbologies/symbol.hpp"

namespace barimg {

inline constexpr int code128_start_a = 103, code128_start_b = 104, code128_start_c = 105, code128_stop = 106;

// Appends one symbol character, every element `width_class` times as wide.
void encode_code128_symbol(int value, std::string& out, int width_class);

// Start, the data's symbol values, stop; nothing for data with no values
// in the set: bytes below 32 or above 134 in sets A and B, an odd length
// or a pair outside 0 to 102 in set C.
std::optional<std::vector<int>> code128_values(std::string_view data, char set_letter);

std::optional<std::string> build_code128_modules(std::string_view data, char set_letter, int width_class);
encoded_result make_code128a(std::string_view data, int width_class);
encoded_result make_code128b(std::string_view data, int width_class);
encoded_result make_code128c(std::string_view data, int width_class);

// Sets A and B: appends the byte 32 + the modulus-103 check value, so a
// value of 95 is DEL and 96 to 102 are the bytes 128 to 134.
void append_code128_check(char set_letter, std::string& data);
// Set C: appends the check value as two characters, ':' first for 100 to 102.
void append_code128c_check(std::string& data);

}  // namespace barimg
