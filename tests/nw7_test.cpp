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

// Readers take a Codabar symbol only between a start and a stop character
// (a-d) with none inside, and zbar and ZXing none shorter than 4 characters.
struct frame_case {
    const char* name;
    const char* data;
    const char* reason;  // null: drawn
};

const char* const no_start = "NW-7 data must begin with a start letter (a-d)";
const char* const no_stop = "NW-7 data must end with a stop letter (a-d) after its start letter";
const char* const neither = "NW-7 data must begin with a start letter and end with a stop letter (a-d)";
const char* const inside = "NW-7 data may hold the start/stop letters a-d only at its two ends";
const char* const too_short = "NW-7 data must hold a character between its start and stop letters";

const frame_case frame_cases[] = {
    {"digits_alone", "12345", neither},
    {"one_digit", "1", neither},
    {"symbols_alone", "-$:/.+", neither},
    {"start_letter_alone", "a", no_stop},
    {"upper_start_letter_alone", "D", no_stop},
    {"no_stop", "a12345", no_stop},
    {"no_start", "12345b", no_start},
    {"no_start_upper_stop", "12345B", no_start},
    {"letter_inside", "a12b34c", inside},
    {"two_letters_at_each_end", "ab12cd", inside},
    {"upper_letter_inside", "a1C2b", inside},
    {"start_and_stop_only", "ab", too_short},
    // Codabar sets no shortest data; readers' own minimum lengths are theirs to set.
    {"one_character_between", "a1b", nullptr},
    {"two_characters_between", "a12b", nullptr},
    {"mixed_case_letters", "D40156a", nullptr},
    {"every_pair_of_letters", "c$5d", nullptr},
};

class nw7_frame : public testing::TestWithParam<frame_case> {};

TEST_P(nw7_frame, needs_start_and_stop_letters_only_at_the_ends) {
    const frame_case& c = GetParam();
    const encode_result encoded = encode_nw7(c.data, false, 1);
    if (!c.reason) {
        ASSERT_TRUE(encoded.symbol) << encoded.refusal;
        EXPECT_EQ(encoded.symbol->modules, build_nw7_modules(c.data, 1));
        EXPECT_EQ(encoded.symbol->caption, c.data);
        return;
    }
    EXPECT_FALSE(encoded.symbol);
    EXPECT_EQ(encoded.refusal, c.reason);
}

INSTANTIATE_TEST_SUITE_P(cases, nw7_frame, testing::ValuesIn(frame_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(nw7_frame, characters_without_a_pattern_are_named_first) {
    // "e" is no start letter either; the reason names the character set, which also covers it.
    EXPECT_EQ(encode_nw7("12e", false, 1).refusal,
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
