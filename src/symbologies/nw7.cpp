#include "symbologies/nw7.hpp"

#include <array>

namespace barimg {
namespace {

// The Codabar characters: four bars and three spaces, two wide for the
// digits, '-' and '$', three wide for the rest.
constexpr std::array<character_pattern, 20> nw7_table = {{
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'a', "0011010"}, {'b', "0101001"}, {'c', "0001011"}, {'d', "0001110"},
}};

constexpr bool all_rows_are_seven_elements() {
    for (std::size_t i = 0; i < nw7_table.size(); ++i)
        if (!is_element_pattern(nw7_table[i].pattern, 7, i < 12 ? 2 : 3)) return false;
    return true;
}
static_assert(all_rows_are_seven_elements());

}  // namespace

std::optional<std::string_view> nw7_pattern(char character) {
    const int row = find_character(nw7_table, character);  // '\' is drawn as '$'
    if (row < 0) return std::nullopt;
    return nw7_table[static_cast<std::size_t>(row)].pattern;
}

element_widths nw7_widths(int width_class) { return width_row(code39_nw7_width_rows, width_class); }

std::optional<std::string> build_nw7_modules(std::string_view data, int width_class) {
    return expand_characters({}, data, {}, nw7_pattern, nw7_widths(width_class));
}

encoded_result make_nw7(std::string_view data, int width_class) {
    return as_symbol(build_nw7_modules(data, width_class));
}

}  // namespace barimg
