// Code 39 module strings, lengths at every width class, and the check character.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/code39.hpp"

namespace {

using namespace barimg;

// Start/stop '*' and the digit '1' at width class 1, each with its one-module gap.
const std::string star = "1001011011010", one = "1101001010110";

TEST(code39_modules, digit_1_is_framed_by_start_and_stop) {
    EXPECT_EQ(build_code39_modules("1", 1), star + one + star);
    EXPECT_EQ(build_code39_modules("1", 6).size(), 99u);
}

struct same_bars_case {
    const char* name;
    const char* a;
    const char* b;
};

TEST(code39_modules, spellings_that_share_bars) {
    const same_bars_case cases[] = {
        {"letter_case", "CoDe-39", "cOdE-39"},
        {"dollar_and_backslash", "A$B", "A\\B"},
        {"unknown_is_start_stop", "1#1", "1*1"},
        {"byte_above_127_is_start_stop", "1\xe9", "1*"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_code39_modules(c.a, 1), build_code39_modules(c.b, 1)) << c.name;
    EXPECT_EQ(build_code39_modules("1#", 1), star + one + star + star);
}

TEST(code39_modules, are_sized_by_the_symbol_at_every_width_class) {
    // (n + 2) characters of 6 narrow + 3 wide + gap; nothing is cut at 5 and 6.
    const std::size_t per_character[] = {13, 14, 29, 30, 32, 33};
    const std::string longest(31, 'W');
    for (int width_class = 1; width_class <= 6; ++width_class) {
        const std::string modules = build_code39_modules(longest, width_class);
        EXPECT_EQ(modules.size(), 33 * per_character[width_class - 1]) << width_class;
        // The stop character is whole: the symbol ends as it begins.
        const std::size_t n = per_character[width_class - 1];
        EXPECT_EQ(modules.substr(modules.size() - n), modules.substr(0, n)) << width_class;
    }
    EXPECT_EQ(build_code39_modules(std::string(29, '0'), 6).size(), 1023u);
}

// ISO/IEC 16388 Table 1: every data character, its nine elements ('1'
// wide) and its check value. Read off zint 2.11 --dump symbols with
// tests/oracle/zint_rows.py; the values are the order of the standard's table.
struct code39_row {
    char character;
    const char* elements;
    int value;
};

const code39_row code39_rows[] = {
    {'0', "000110100", 0},
    {'1', "100100001", 1},
    {'2', "001100001", 2},
    {'3', "101100000", 3},
    {'4', "000110001", 4},
    {'5', "100110000", 5},
    {'6', "001110000", 6},
    {'7', "000100101", 7},
    {'8', "100100100", 8},
    {'9', "001100100", 9},
    {'A', "100001001", 10},
    {'B', "001001001", 11},
    {'C', "101001000", 12},
    {'D', "000011001", 13},
    {'E', "100011000", 14},
    {'F', "001011000", 15},
    {'G', "000001101", 16},
    {'H', "100001100", 17},
    {'I', "001001100", 18},
    {'J', "000011100", 19},
    {'K', "100000011", 20},
    {'L', "001000011", 21},
    {'M', "101000010", 22},
    {'N', "000010011", 23},
    {'O', "100010010", 24},
    {'P', "001010010", 25},
    {'Q', "000000111", 26},
    {'R', "100000110", 27},
    {'S', "001000110", 28},
    {'T', "000010110", 29},
    {'U', "110000001", 30},
    {'V', "011000001", 31},
    {'W', "111000000", 32},
    {'X', "010010001", 33},
    {'Y', "110010000", 34},
    {'Z', "011010000", 35},
    {'-', "010000101", 36},
    {'.', "110000100", 37},
    {' ', "011000100", 38},
    {'$', "010101000", 39},
    {'/', "010100010", 40},
    {'+', "010001010", 41},
    {'%', "000101010", 42},
};

// "$" and "%" cannot name a test.
std::string row_name(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return std::string(1, c);
    return "code_" + std::to_string(static_cast<int>(c));
}

class code39_table_row : public testing::TestWithParam<code39_row> {};

TEST_P(code39_table_row, has_the_standard_pattern_and_check_value) {
    const code39_row& row = GetParam();
    EXPECT_EQ(code39_pattern(row.character), row.elements);
    if (row.character >= 'A' && row.character <= 'Z') {
        EXPECT_EQ(code39_pattern(static_cast<char>(row.character - 'A' + 'a')), row.elements);
    }
    // The character followed by '1' sums to value + 1; the check is the row 43 values on.
    // Without an upper-case letter in the data the check letter is lower case.
    const bool letter = row.character >= 'A' && row.character <= 'Z';
    char expected = code39_rows[(row.value + 1) % 43].character;
    if (!letter && expected >= 'A' && expected <= 'Z') expected = static_cast<char>(expected - 'A' + 'a');
    const char check = code39_check_character(std::string(1, row.character) + "1");
    EXPECT_EQ(check, expected) << "check value of " << row.character;
    // The builder draws the character from that pattern, between start and stop.
    std::string modules;
    expand_elements(row.elements, modules, code39_widths(1));
    EXPECT_EQ(build_code39_modules(std::string(1, row.character), 1), star + modules + star);
}

INSTANTIATE_TEST_SUITE_P(iso_16388, code39_table_row, testing::ValuesIn(code39_rows),
                         [](const auto& info) { return row_name(info.param.character); });

TEST(code39_table, start_stop_is_the_standard_star) { EXPECT_EQ(code39_pattern('*'), "010010100"); }

struct check_case {
    const char* data;
    const char* caption;
};

const check_case check_cases[] = {
    {"CODE39", "CODE39W"},  // sum 75, remainder 32
    {"12345", "12345f"},    // no upper-case letter: the check letter stays lower case
    {"Abc", "AbcX"},        // one upper-case letter turns it
    {"A-$", "A-$%"},        // sum 85, remainder 42
    {"A-\\", "A-\\%"},      // '\' counts as '$'
    {"", "0"},
    {"$", "$$"},            // value 39 is '$'
};

class code39_check : public testing::TestWithParam<check_case> {};

TEST_P(code39_check, is_appended_to_the_caption_and_drawn) {
    const check_case& c = GetParam();
    const encode_result encoded = encode_code39(c.data, true, 1);
    ASSERT_TRUE(encoded.symbol) << encoded.refusal;
    EXPECT_EQ(encoded.symbol->caption, c.caption);
    EXPECT_EQ(encoded.symbol->modules, build_code39_modules(c.caption, 1));
}

INSTANTIATE_TEST_SUITE_P(worked_values, code39_check, testing::ValuesIn(check_cases));

TEST(code39_encode, counts_the_check_character_in_the_length) {
    EXPECT_TRUE(encode_code39(std::string(31, 'A'), false, 1).symbol);
    EXPECT_FALSE(encode_code39(std::string(31, 'A'), true, 1).symbol);
    EXPECT_TRUE(encode_code39(std::string(30, 'A'), true, 1).symbol);
    EXPECT_EQ(encode_code39("", false, 1).refusal, "Code 39 data must be 1 to 31 characters");
    EXPECT_EQ(encode_code39("AbC", false, 1).symbol->caption, "AbC");
}

}  // namespace
