// Industrial and Interleaved 2 of 5: module strings, element strings and lengths.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/two_of_five.hpp"

namespace {

using namespace barimg;

TEST(industrial25_modules, digit_1_between_start_and_stop) {
    // Start: bar 2, space 1, bar 2, space 1, bar 1, gap 1. The digit: its code
    // 10001 in the bars, narrow spaces. Stop: bar 2, space 1, bar 1, space 1, bar 2.
    const std::string start = "11011010", digit_1 = "110101010110", stop = "11010110";
    EXPECT_EQ(build_industrial25_modules("1", 1), start + digit_1 + stop);
}

TEST(industrial25_modules, lengths_follow_the_width_class) {
    // k digits: start and stop plus k digits, every one with its gap.
    const struct {
        std::size_t start_stop, digit;
    } rows[] = {{8, 12}, {16, 24}, {18, 26}, {19, 27}, {22, 34}, {24, 36}};
    for (int width_class = 1; width_class <= 6; ++width_class)
        for (std::size_t k : {1u, 27u, 31u}) {
            const auto& r = rows[width_class - 1];
            EXPECT_EQ(build_industrial25_modules(std::string(k, '7'), width_class)->size(), 2 * r.start_stop + k * r.digit)
                << width_class << " " << k;
        }
    EXPECT_EQ(build_industrial25_modules(std::string(27, '0'), 6)->size(), 1020u);
}

TEST(itf_elements, pairs_interleave_bars_and_spaces) {
    // 1 in the bars (10001), 2 in the spaces (01001).
    EXPECT_EQ(interleave_itf("12"), std::string("0000") + "1001000011" + "100");
    EXPECT_EQ(build_itf_modules("12", 1)->size(), 22u);
    // An odd count is padded in front: 123 is drawn as 0123.
    EXPECT_EQ(interleave_itf("123"), interleave_itf("0123"));
}

TEST(itf_modules, lengths_follow_the_width_class) {
    const struct {
        std::size_t frame, pair;
    } rows[] = {{8, 14}, {9, 18}, {16, 28}, {17, 32}, {18, 36}, {19, 40}};
    for (int width_class = 1; width_class <= 6; ++width_class) {
        EXPECT_EQ(build_itf_modules(std::string(31, '9'), width_class)->size(),
                  rows[width_class - 1].frame + 16 * rows[width_class - 1].pair)
            << width_class;
    }
    EXPECT_EQ(build_itf_modules(std::string(31, '9'), 6)->size(), 659u);
}

TEST(two_of_five, refuse_anything_but_digits) {
    for (const char* data : {"12a4", "s123", "123e", "S", "E", " 1", "1\xb2"}) {
        EXPECT_FALSE(build_industrial25_modules(data, 1).has_value()) << data;
        EXPECT_FALSE(build_itf_modules(data, 1).has_value()) << data;
    }
}

TEST(itf_pattern, names_digits_start_and_stop) {
    EXPECT_EQ(itf_pattern('0'), "00110");
    EXPECT_EQ(itf_pattern('S'), "0000");
    EXPECT_EQ(itf_pattern('e'), "100");
    EXPECT_FALSE(itf_pattern('x').has_value());
    EXPECT_EQ(industrial25_pattern('9'), "001000100");
}

// The 2-of-5 digit code: the nine Industrial 2 of 5 elements (the code in
// the bars, narrow spaces) and the five Interleaved 2 of 5 elements of each
// digit ('1' wide), as zint 2.11 draws them (tests/oracle/zint_rows.py).
struct two_of_five_row {
    char digit;
    const char* industrial;
    const char* interleaved;
};

const two_of_five_row two_of_five_rows[] = {
    {'0', "000010100", "00110"},
    {'1', "100000001", "10001"},
    {'2', "001000001", "01001"},
    {'3', "101000000", "11000"},
    {'4', "000010001", "00101"},
    {'5', "100010000", "10100"},
    {'6', "001010000", "01100"},
    {'7', "000000101", "00011"},
    {'8', "100000100", "10010"},
    {'9', "001000100", "01010"},
};

class two_of_five_table_row : public testing::TestWithParam<two_of_five_row> {};

TEST_P(two_of_five_table_row, has_the_digit_code) {
    const two_of_five_row& row = GetParam();
    EXPECT_EQ(industrial25_pattern(row.digit), row.industrial);
    EXPECT_EQ(itf_pattern(row.digit), row.interleaved);
    // The pair "dd" carries the code in its bars and in its spaces.
    std::string pair;
    for (int e = 0; e < 5; ++e) pair += std::string{row.interleaved[e], row.interleaved[e]};
    EXPECT_EQ(interleave_itf(std::string(2, row.digit)), "0000" + pair + "100");
}

INSTANTIATE_TEST_SUITE_P(digits, two_of_five_table_row, testing::ValuesIn(two_of_five_rows),
                         [](const auto& info) { return std::string(1, info.param.digit); });

TEST(two_of_five_captions, show_the_digits_given) {
    // An odd count is padded in the symbol only.
    EXPECT_EQ(encode_itf("123", false, 1).symbol->caption, "123");
    EXPECT_EQ(encode_itf("12345", true, 1).symbol->caption, "123457");
    EXPECT_EQ(encode_itf("123456", true, 1).symbol->modules, *build_itf_modules("01234565", 1));
    EXPECT_EQ(encode_industrial25("0042", false, 1).symbol->caption, "0042");
    EXPECT_EQ(encode_itf(std::string(31, '1'), true, 1).refusal, "Interleaved 2 of 5 data must be 1 to 31 digits");
}

}  // namespace
