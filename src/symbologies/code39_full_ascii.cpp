#include "symbologies/code39_full_ascii.hpp"

#include <array>

#include "symbologies/code39.hpp"

namespace barimg {
namespace {

// ANSI/AIM BC1, the full ASCII table: the Code 39 characters of bytes 0 to 127.
constexpr std::array<std::string_view, 128> full_ascii_table = {{
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",  // NUL to SI
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",  // DLE to US
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",  // space to /
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",  // 0 to ?
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",   // @ to O
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",  // P to _
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",  // ` to o
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T",  // p to DEL
}};

constexpr bool is_shift(char c) { return c == '$' || c == '%' || c == '/' || c == '+'; }

// A byte stands for itself exactly when it is a Code 39 data character
// other than the shifts; every other byte is a shift and a capital letter.
constexpr bool rows_are_well_formed() {
    for (std::size_t byte = 0; byte < full_ascii_table.size(); ++byte) {
        const std::string_view row = full_ascii_table[byte];
        const char c = static_cast<char>(byte);
        const bool itself = is_digit(c) || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.';
        if (itself ? row != std::string_view(&c, 1)
                   : row.size() != 2 || !is_shift(row[0]) || row[1] < 'A' || row[1] > 'Z')
            return false;
    }
    return true;
}
static_assert(rows_are_well_formed());
static_assert(all_distinct(full_ascii_table, [](std::string_view row) { return row; }));

}  // namespace

std::string_view code39_full_ascii(char byte) {
    const auto index = static_cast<unsigned char>(byte);
    return index < full_ascii_table.size() ? full_ascii_table[index] : std::string_view{};
}

encode_result encode_code39_full_ascii(std::string_view data, bool check, int width_class) {
    if (auto reason = length_refusal(data, "Code 39 full ASCII data")) return refused(std::move(*reason));
    std::string characters;
    for (char c : data) {
        const std::string_view drawn_as = code39_full_ascii(c);
        if (drawn_as.empty()) return refused("Code 39 full ASCII cannot encode " + character_name(c));
        characters += drawn_as;
    }
    std::string caption(data);
    if (check) {
        // Upper case: a lower-case letter would read as a shifted one.
        const char check_character = to_upper_letter(code39_check_character(characters));
        characters += check_character;
        caption += check_character;
    }
    return drawn(build_code39_modules(characters, width_class), std::move(caption));
}

}  // namespace barimg
