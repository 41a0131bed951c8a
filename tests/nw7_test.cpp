// NW-7 module strings and the characters it refuses.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/elements.hpp"
#include "symbologies/nw7.hpp"

namespace {

using namespace barimg;

// a, 1 and b at width class 1, each followed by its one-module gap.
const std::string start_a = "10110010010", digit_1 = "1010110010", stop_b = "10010010110";

TEST(nw7_modules, a1b_is_drawn_character_for_character) {
    EXPECT_EQ(build_nw7_modules("a1b", 1), start_a + digit_1 + stop_b);
    EXPECT_EQ(build_nw7_modules("a1b", 6)->size(), 83u);
    EXPECT_EQ(build_nw7_modules("A1B", 1), build_nw7_modules("a1b", 1));
    EXPECT_EQ(build_nw7_modules("a$b", 1), build_nw7_modules("a\\b", 1));
    // No start or stop letters are added or required.
    EXPECT_EQ(build_nw7_modules("1", 1), digit_1);
}

TEST(nw7_modules, longest_data_is_whole_at_every_width_class) {
    // 31 characters of three wide elements: (4 narrow + 3 wide + gap) each.
    const std::size_t per_character[] = {11, 12, 25, 26, 28, 29};
    for (int width_class = 1; width_class <= 6; ++width_class)
        EXPECT_EQ(build_nw7_modules(std::string(31, 'd'), width_class)->size(), 31 * per_character[width_class - 1])
            << width_class;
}

TEST(nw7_modules, characters_without_a_pattern_refuse_the_data) {
    for (const char* data : {"a1e", "a*b", "a b", "a1b\x80", "\t"})
        EXPECT_FALSE(build_nw7_modules(data, 1).has_value()) << data;
    EXPECT_EQ(encode_nw7("a1e", false, 1).refusal,
              "NW-7 data may hold only 0-9 - $ : / . + \\ and the start/stop letters a-d");
}

// The Codabar characters and their seven elements ('1' wide), as zint 2.11
// draws them (tests/oracle/zint_rows.py); the patterns of the Codabar standard.
struct nw7_row {
    char character;
    const char* elements;
};

const nw7_row nw7_rows[] = {
    {'0', "0000011"},
    {'1', "0000110"},
    {'2', "0001001"},
    {'3', "1100000"},
    {'4', "0010010"},
    {'5', "1000010"},
    {'6', "0100001"},
    {'7', "0100100"},
    {'8', "0110000"},
    {'9', "1001000"},
    {'-', "0001100"},
    {'$', "0011000"},
    {':', "1000101"},
    {'/', "1010001"},
    {'.', "1010100"},
    {'+', "0010101"},
    {'a', "0011010"},
    {'b', "0101001"},
    {'c', "0001011"},
    {'d', "0001110"},
};

std::string row_name(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) return std::string(1, c);
    return "code_" + std::to_string(static_cast<int>(c));
}

class nw7_table_row : public testing::TestWithParam<nw7_row> {};

TEST_P(nw7_table_row, has_the_codabar_pattern) {
    const nw7_row& row = GetParam();
    EXPECT_EQ(nw7_pattern(row.character), row.elements);
    if (row.character >= 'a' && row.character <= 'd') {
        EXPECT_EQ(nw7_pattern(static_cast<char>(row.character - 'a' + 'A')), row.elements);
    }
    std::string modules;
    expand_elements(row.elements, modules, nw7_widths(1));
    EXPECT_EQ(build_nw7_modules(std::string(1, row.character), 1), modules);
}

INSTANTIATE_TEST_SUITE_P(codabar, nw7_table_row, testing::ValuesIn(nw7_rows),
                         [](const auto& info) { return row_name(info.param.character); });

}  // namespace
