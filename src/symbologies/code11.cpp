/*
 * Draws digits and '-' as a Code 11 symbol from one pattern table whose row order also drives the
 * check arithmetic, so reordering rows changes the check characters. encode_code11 refuses
 * unusable data first, then appends the check characters if asked, and only then expands the text
 * between two start/stop patterns.
 */
#include "symbologies/code11.hpp"

#include <array>

#include "symbologies/elements.hpp"

namespace barimg {
namespace {

// USD-8: three bars and two spaces; 0, 9 and '-' have one wide element,
// the others two. A row's index is its check value.
constexpr std::array<character_pattern, 11> code11_table = {{
    {'0', "00001"}, {'1', "10001"}, {'2', "01001"}, {'3', "11000"}, {'4', "00101"}, {'5', "10100"},
    {'6', "01100"}, {'7', "00011"}, {'8', "10010"}, {'9', "10000"}, {'-', "00100"},
}};
constexpr std::string_view start_stop = "00110";

constexpr bool rows_are_five_elements() {
    for (const auto& row : code11_table) {
        const std::size_t wide = row.character == '0' || row.character == '9' || row.character == '-' ? 1 : 2;
        if (!is_element_pattern(row.pattern, 5, wide)) return false;
        if (row.pattern == start_stop) return false;
    }
    return is_element_pattern(start_stop, 5, 2);
}
static_assert(rows_are_five_elements() && rows_are_distinct(code11_table));

constexpr std::size_t k_after_length = 10;  // USD-8: K only for longer data

std::optional<std::string_view> pattern_of(char character) {
    const int row = find_character(code11_table, character);
    if (row < 0) return std::nullopt;
    return code11_table[static_cast<std::size_t>(row)].pattern;
}

// Weights restart at 1 after max_weight. For "123-45" the sum from the right is 5*1 + 4*2 + 10*3 +
// 3*4 + 2*5 + 1*6 = 71, and 71 modulo 11 picks row 5, '5'. Every character must be in the table.
char check_character(std::string_view data, int max_weight) {
    int sum = 0, weight = 1;
    for (auto c = data.rbegin(); c != data.rend(); ++c) {
        sum += find_character(code11_table, *c) * weight;
        weight = weight == max_weight ? 1 : weight + 1;
    }
    return code11_table[static_cast<std::size_t>(sum) % code11_table.size()].character;
}

}  // namespace

std::string code11_check_characters(std::string_view data) {
    std::string checks{check_character(data, 10)};
    // C is already at the right end of this string, so it takes weight 1 in K's sum. Data of 10
    // characters gets C alone, 11 gets both.
    if (data.size() > k_after_length) checks += check_character(std::string(data) + checks, 9);
    return checks;
}

std::optional<std::string> build_code11_modules(std::string_view data, int width_class) {
    return expand_characters(start_stop, data, start_stop, pattern_of, width_row(code39_nw7_width_rows, width_class));
}

encode_result encode_code11(std::string_view data, bool check, int width_class) {
    if (auto reason = length_refusal(data, "Code 11 data")) return refused(std::move(*reason));
    for (char c : data)
        if (!pattern_of(c)) return refused("Code 11 cannot encode " + character_name(c) + ": only digits and -");
    const std::string text = std::string(data) + (check ? code11_check_characters(data) : "");
    // The loop above let only table characters through and the checks come from the table, so
    // there is a value to dereference.
    return drawn(*build_code11_modules(text, width_class), text);
}

}  // namespace barimg
