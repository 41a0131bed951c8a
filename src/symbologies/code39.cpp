/*
 * Draws Code 39 symbols and computes their check character from one table, where a row gives both
 * the pattern and the check value. Pattern lookup never fails, because an unknown character falls
 * back to the start/stop pattern; refusing such data is therefore left to encode_code39, which
 * does it before drawing. Letters are stored in lower case but match in either case, and the check
 * character's case is settled separately from its value.
 */
#include "symbologies/code39.hpp"

#include <array>

namespace barimg {
namespace {

// ISO/IEC 16388: five bars and four spaces, three of the nine wide. A
// row's index is its check value, 0 to 42.
constexpr std::array<character_pattern, 43> code39_table = {{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'a', "100001001"}, {'b', "001001001"}, {'c', "101001000"}, {'d', "000011001"}, {'e', "100011000"},
    {'f', "001011000"}, {'g', "000001101"}, {'h', "100001100"}, {'i', "001001100"}, {'j', "000011100"},
    {'k', "100000011"}, {'l', "001000011"}, {'m', "101000010"}, {'n', "000010011"}, {'o', "100010010"},
    {'p', "001010010"}, {'q', "000000111"}, {'r', "100000110"}, {'s', "001000110"}, {'t', "000010110"},
    {'u', "110000001"}, {'v', "011000001"}, {'w', "111000000"}, {'x', "010010001"}, {'y', "110010000"},
    {'z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
}};
constexpr std::string_view start_stop = "010010100";

constexpr bool all_rows_are_three_of_nine() {
    for (const auto& row : code39_table)
        if (!is_element_pattern(row.pattern, 9, 3)) return false;
    return is_element_pattern(start_stop, 9, 3);
}
static_assert(all_rows_are_three_of_nine());

// The start/stop pattern sits outside the table, so the distinctness check on the rows does not
// cover it. A row equal to it would read as the end of the symbol.
constexpr bool no_row_is_start_stop() {
    for (const auto& row : code39_table)
        if (row.pattern == start_stop) return false;
    return true;
}
static_assert(rows_are_distinct(code39_table) && no_row_is_start_stop());

// The check value of a character, or -1 outside the table. '\' is drawn
// and counted as '$'.
int check_value(char character) { return find_character(code39_table, character); }

std::optional<std::string_view> pattern_of(char character) { return code39_pattern(character); }

}  // namespace

std::string_view code39_pattern(char character) {
    const int value = check_value(character);
    return value < 0 ? start_stop : code39_table[static_cast<std::size_t>(value)].pattern;
}

// Stricter than check_value, which takes both letter cases and the backslash: 'A' gives 10 here
// but 'a' gives -1, and '$' gives 39 but a backslash -1.
int code39_value(char character) {
    return (character >= 'a' && character <= 'z') || character == '\\' ? -1 : check_value(character);
}

element_widths code39_widths(int width_class) { return width_row(code39_nw7_width_rows, width_class); }

std::string build_code39_modules(std::string_view data, int width_class) {
    // Every character has a pattern, so the expansion cannot fail.
    return *expand_characters(start_stop, data, start_stop, pattern_of, code39_widths(width_class));
}

// "CODE39" sums to 12 + 24 + 13 + 14 + 3 + 9 = 75, and 75 modulo 43 is 32, the row of 'w'; the
// capitals in the data turn it into 'W', while "code39" keeps 'w'. Empty data gives '0'.
char code39_check_character(std::string_view data) {
    int sum = 0;
    bool upper = false;
    for (char c : data) {
        const int value = check_value(c);
        if (value >= 0) sum += value;
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    const char check = code39_table[static_cast<std::size_t>(sum % code39_table.size())].character;
    return upper && check >= 'a' && check <= 'z' ? static_cast<char>(check - 'a' + 'A') : check;
}

encode_result encode_code39(std::string_view data, bool check, int width_class) {
    std::string text(data);
    if (check) text += code39_check_character(data);
    // The check character is already in the text, so it counts towards the length limit.
    if (auto reason = length_refusal(text, "Code 39 data")) return refused(std::move(*reason));
    // A character outside the table would be drawn as an inner start/stop
    // character, which no reader accepts.
    for (char c : data)
        if (check_value(c) < 0) return refused("Code 39 data may hold only 0-9 A-Z a-z - . space $ / + % and \\");
    // Built in its own statement because the next line moves the text into the caption; within one
    // call the move could come first.
    std::string modules = build_code39_modules(text, width_class);
    return drawn(std::move(modules), std::move(text));
}

}  // namespace barimg
