/*
 * Draws NW-7 data through a table of element patterns and refuses data that lacks a proper frame
 * of start and stop letters. The letters come with the data, so nothing is added around it.
 * encode_nw7 tests the length, then looks up the characters while building the modules, and tests
 * the frame last. The table is checked at compile time for its element counts.
 */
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

constexpr std::size_t wide_elements(char character) {
    return (character >= '0' && character <= '9') || character == '-' || character == '$' ? 2 : 3;
}

// Ties the table to wide_elements: a mistyped row with the wrong length or number of wide elements
// stops the build.
constexpr bool all_rows_are_seven_elements() {
    for (const auto& row : nw7_table)
        if (!is_element_pattern(row.pattern, 7, wide_elements(row.character))) return false;
    return true;
}
static_assert(all_rows_are_seven_elements());

static_assert(rows_are_distinct(nw7_table));

// Both cases count, so "A1B" is framed as well as "a1b".
bool is_start_stop(char character) {
    return (character >= 'a' && character <= 'd') || (character >= 'A' && character <= 'D');
}

}  // namespace

std::optional<std::string_view> nw7_pattern(char character) {
    const int row = find_character(nw7_table, character);  // '\' is drawn as '$'
    if (row < 0) return std::nullopt;
    return nw7_table[static_cast<std::size_t>(row)].pattern;
}

element_widths nw7_widths(int width_class) { return width_row(code39_nw7_width_rows, width_class); }

std::optional<std::string> build_nw7_modules(std::string_view data, int width_class) {
    // Start and stop are empty because the data's own first and last letters are drawn like its
    // other characters.
    return expand_characters({}, data, {}, nw7_pattern, nw7_widths(width_class));
}

std::optional<std::string> nw7_frame_refusal(std::string_view data) {
    // Readers take a symbol only between a start and a stop character, with
    // none inside (ANSI/AIM BC3), and with data between them.
    const bool start = !data.empty() && is_start_stop(data.front());
    // The size test keeps a lone "a" from serving as both start and stop; it is refused for its
    // missing stop letter.
    const bool stop = data.size() > 1 && is_start_stop(data.back());
    if (!start && !stop) return "NW-7 data must begin with a start letter and end with a stop letter (a-d)";
    if (!start) return "NW-7 data must begin with a start letter (a-d)";
    if (!stop) return "NW-7 data must end with a stop letter (a-d) after its start letter";
    // A stop letter was found, so the size is at least 2 and the subtraction cannot wrap. For "ab"
    // the range is empty, and the size test after the loop refuses it; "a1b" passes.
    for (char c : data.substr(1, data.size() - 2))
        if (is_start_stop(c)) return "NW-7 data may hold the start/stop letters a-d only at its two ends";
    if (data.size() < 3) return "NW-7 data must hold a character between its start and stop letters";
    return std::nullopt;
}

encode_result encode_nw7(std::string_view data, bool, int width_class) {
    if (auto reason = length_refusal(data, "NW-7 data")) return refused(std::move(*reason));
    std::optional<std::string> modules = build_nw7_modules(data, width_class);
    // Comes before the frame test, so data with both faults is told of the unsupported character
    // first.
    if (!modules) return refused("NW-7 data may hold only 0-9 - $ : / . + \\ and the start/stop letters a-d");
    if (auto reason = nw7_frame_refusal(data)) return refused(std::move(*reason));
    return drawn(std::move(*modules), std::string(data));
}

}  // namespace barimg
