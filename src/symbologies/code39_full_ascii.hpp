// Full-ASCII Code 39 (ANSI/AIM BC1): every byte 0 to 127 as one or two
// Code 39 characters, drawn with Code 39's patterns and width classes.
#pragma once

#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

// The Code 39 characters that stand for a byte: itself for the digits, A to
// Z, space, '-' and '.', otherwise one of the shifts $ % / + and a letter.
// Empty for bytes above 127.
std::string_view code39_full_ascii(char byte);

// The symbol of any 7-bit data, with the modulus-43 check character of the
// Code 39 characters drawn when `check` asks for it; the caption is the data
// as given followed by that character. The length limit counts data
// characters, not the Code 39 characters that draw them.
encode_result encode_code39_full_ascii(std::string_view data, bool check, int width_class);

}  // namespace barimg
