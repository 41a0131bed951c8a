// Code 128 (ISO/IEC 15417), the whole symbol in one character set A, B or
// C: no shifts and no set changes; a check character only when asked for.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symbologies/symbol.hpp"

namespace barimg {

inline constexpr int code128_start_a = 103, code128_start_b = 104, code128_start_c = 105, code128_stop = 106;

// Appends one symbol character's modules.
void encode_code128_symbol(int value, std::string& out);

// A Code 128 symbol of these modules, each `width_class` unit widths wide.
encode_result code128_drawn(std::string modules, std::string caption, int width_class);

// The data's symbol values in one set, or nothing when the data has none
// there: bytes outside 32 to 127 in sets A and B, anything but an even
// number of digits in set C.
std::optional<std::vector<int>> code128_values(std::string_view data, char set_letter);

// The modulus-103 check value of a symbol: the start value plus each data
// value weighted by its position from 1.
int code128_check_value(int start, std::span<const int> values);

// Start, the values, stop with its final bar.
std::string build_code128_symbol(int start, std::span<const int> values);

// The symbol of data in one set, without a check character.
std::optional<std::string> build_code128_modules(std::string_view data, char set_letter);

// Symbols of one set each, with the check character when `check` asks for
// it; the caption then shows it as the set's text for its value.
encode_result encode_code128a(std::string_view data, bool check, int width_class);
encode_result encode_code128b(std::string_view data, bool check, int width_class);
encode_result encode_code128c(std::string_view data, bool check, int width_class);

// Automatic sets (-C128): any bytes 1 to 255, encoded in the fewest symbol
// characters, the check character always appended. Bytes 128 to 255 go
// through FNC4 as ISO/IEC 15417 describes, singly or latched by FNC4 twice.
inline constexpr std::size_t code128_auto_max_length = 80;
// The FNC1 character among the data of code128_auto_values (GS1-128).
inline constexpr int code128_fnc1_symbol = 256;

// The start value and the data's symbol values, fewest first; symbols are
// bytes 1 to 255 and code128_fnc1_symbol. Nothing when no encoding exists.
std::optional<std::vector<int>> code128_auto_values(std::span<const int> symbols);

// The symbol of a start value and data values, with its check character.
std::string build_code128_auto(std::span<const int> start_and_values);

// The caption is the data as given: the check is no data in this mode.
encode_result encode_code128_auto(std::string_view data, bool check, int width_class);

}  // namespace barimg
