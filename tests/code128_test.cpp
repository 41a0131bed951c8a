// Code 128 symbol values, module strings and check characters.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/code128.hpp"

namespace {

using namespace barimg;

// Gives the modules of one symbol value by letting the encoder append to an empty string. The
// tests below join these pieces into expected symbols, so they check order and choice of values;
// the bars themselves are pinned separately, by the literal rows of code128_rows.
std::string symbol(int value) {
    std::string out;
    encode_code128_symbol(value, out);
    return out;
}

// Each short literal is one bar or space, and the compiler joins them. The start adds up to 11
// modules, the stop to 2+3+3+1+1+1+2 = 13.
TEST(code128_symbols, are_their_widths_in_modules) {
    // ISO/IEC 15417 Table 1: start B 2 1 1 2 1 4; stop 2 3 3 1 1 1 and its final 2-module bar.
    EXPECT_EQ(symbol(code128_start_b), "11" "0" "1" "00" "1" "0000");
    EXPECT_EQ(symbol(code128_stop), "11" "000" "111" "0" "1" "0" "11");
}

// The builder adds start and stop but no check character; that is the encode functions' part. In
// sets A and B the value is the byte minus 32, so 'A' (65) gives 33 and 'a' (97) gives 65.
TEST(code128_modules, are_start_data_and_stop) {
    // A B C in set B: values 33 34 35.
    EXPECT_EQ(build_code128_modules("ABC", 'B'),
              symbol(code128_start_b) + symbol(33) + symbol(34) + symbol(35) + symbol(code128_stop));
    // Set A: lower-case letters are the control characters 64 to 95.
    EXPECT_EQ(build_code128_modules("a", 'A'), symbol(code128_start_a) + symbol(65) + symbol(code128_stop));
    // Set C packs two digits into one symbol, so four digits make two values, and the pair "00"
    // must still draw value 0.
    EXPECT_EQ(build_code128_modules("0099", 'C'),
              symbol(code128_start_c) + symbol(0) + symbol(99) + symbol(code128_stop));
}

// The module string has the same length at every width class, because the class only goes into
// module_scale. The margin stays at 1 whatever the class.
TEST(code128_encode, scales_modules_by_the_width_class_with_a_unit_margin) {
    for (int width_class = 1; width_class <= 6; ++width_class) {
        const encode_result encoded = encode_code128b(std::string(31, 'x'), false, width_class);
        // Must be an ASSERT: the lines after it dereference the symbol, which a refusal leaves
        // empty.
        ASSERT_TRUE(encoded.symbol);
        // 31 characters, none cut: start, 31, stop, and the stop's final bar.
        EXPECT_EQ(encoded.symbol->modules.size(), 11u * 33 + 2);
        EXPECT_EQ(encoded.symbol->module_scale, width_class);
        EXPECT_EQ(encoded.symbol->margin_scale, 1);
    }
}

// The set letter picks both the builder argument and the encode function. Entries are one to three
// bytes long, so it is their content or odd digit count that gets them refused, not the upper
// length limit.
struct refusal_case {
    const char* name;
    char set;
    const char* data;
};

// Only the check character may be a value 96 to 102 (FNC1 to FNC4, SHIFT,
// the code changes); user data never reaches them.
const refusal_case refusal_cases[] = {
    {"odd_digits", 'C', "123"},        {"letter_in_c", 'C', "1a"},  {"colon_pair", 'C', ":0"},
    {"one_digit", 'C', "1"},           {"control_in_a", 'A', "\x1f"}, {"byte_128_in_a", 'A', "A\x80"},
    {"byte_134_in_b", 'B', "A\x86"},   {"byte_255_in_b", 'B', "\xff"}, {"tab_in_b", 'B', "\t"},
};

class code128_refusals : public testing::TestWithParam<refusal_case> {};

// The plain builder reports bad data with an empty optional, the encoders with no symbol and a
// non-empty reason. Byte 128 minus 32 would be 96, and ":0" read as digits would be 10*10+0 = 100,
// because ':' follows '9' in ASCII; both would land on values kept for the check character.
TEST_P(code128_refusals, have_no_values_in_the_set) {
    EXPECT_FALSE(build_code128_modules(GetParam().data, GetParam().set).has_value());
    const encode_result encoded = GetParam().set == 'C' ? encode_code128c(GetParam().data, true, 1)
                                  : GetParam().set == 'A' ? encode_code128a(GetParam().data, true, 1)
                                                          : encode_code128b(GetParam().data, true, 1);
    EXPECT_FALSE(encoded.symbol);
    EXPECT_FALSE(encoded.refusal.empty());
}

// GoogleTest accepts only letters, digits and underscores in these suffixes and needs them unique,
// so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(user_data, code128_refusals, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// DEL is byte 127, and 127-32 = 95 is the last value before the special ones. Together with the
// refused byte 128 this fixes the upper bound on both sides.
TEST(code128_modules, del_is_the_last_byte_of_sets_a_and_b) {
    EXPECT_TRUE(build_code128_modules("\x7f", 'A').has_value());
    EXPECT_TRUE(build_code128_modules("\x7f", 'B').has_value());
}

// The caption is the data followed by the check character as raw bytes. In sets A and B that is
// one byte, value plus 32, so 96 shows as 0x80. In set C it is two characters, tens then units, so
// 100 shows as ":0" and 2 as "02".
struct check_case {
    const char* name;
    char set;
    std::string data;
    std::string caption;
    int check_value;
};

// The check is the start value plus each value times its position from 1, mod 103. For "123456" in
// set C: 105 + 12*1 + 34*2 + 56*3 = 353, and 353-309 = 44. Empty data leaves just the start value:
// 105 mod 103 = 2.
const check_case check_cases[] = {
    {"abc_set_b", 'B', "ABC", "ABC!", 1},  // 206 + 104 = 310, 1 mod 103
    {"abc_set_a", 'A', "ABC", "ABC ", 0},  // 309, 0 mod 103
    {"empty_set_b", 'B', "", "!", 1},
    {"empty_set_a", 'A', "", " ", 0},
    {"check_del", 'B', "CodeQ", "CodeQ\x7f", 95},
    {"check_value_96", 'B', "A?", "A?\x80", 96},
    {"check_value_102", 'B', "Codeg", "Codeg\x86", 102},
    {"pairs_123456", 'C', "123456", "12345644", 44},
    {"empty_set_c", 'C', "", "02", 2},
    {"check_100", 'C', "98", "98:0", 100},
    {"check_102", 'C', "123441", "123441:2", 102},
};

class code128_check : public testing::TestWithParam<check_case> {};

// Covers values above 95 too, which user data cannot reach but the check character can.
TEST_P(code128_check, is_drawn_and_shown_raw_in_the_caption) {
    const check_case& c = GetParam();
    const encode_result encoded = c.set == 'C' ? encode_code128c(c.data, true, 1)
                                  : c.set == 'A' ? encode_code128a(c.data, true, 1)
                                                 : encode_code128b(c.data, true, 1);
    ASSERT_TRUE(encoded.symbol) << encoded.refusal;
    EXPECT_EQ(encoded.symbol->caption, c.caption);
    // The symbol is the data's own, then the check value, then stop.
    const std::string without = *build_code128_modules(c.data, c.set);
    const std::string stop = symbol(code128_stop);
    // The builder's string ends in stop, so the 13 stop modules are cut off, the check symbol goes
    // in their place, and stop is put back after it.
    EXPECT_EQ(encoded.symbol->modules, without.substr(0, without.size() - stop.size()) + symbol(c.check_value) + stop);
}

INSTANTIATE_TEST_SUITE_P(worked_values, code128_check, testing::ValuesIn(check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// 31 characters fit alone, but 31 plus the check is 32 and is refused.
TEST(code128_encode, counts_the_check_in_the_length) {
    EXPECT_TRUE(encode_code128b(std::string(31, 'x'), false, 1).symbol);
    EXPECT_EQ(encode_code128b(std::string(31, 'x'), true, 1).refusal, "Code 128 data must be 1 to 31 characters");
    // In set C the check takes two places, as it shows as two digits: 28+2 = 30 fits, 30+2 = 32
    // does not. The limit therefore counts characters, not drawn symbols.
    EXPECT_TRUE(encode_code128c(std::string(28, '1'), true, 1).symbol);
    EXPECT_FALSE(encode_code128c(std::string(30, '1'), true, 1).symbol);
}

// ISO/IEC 15417 Table 1: the 11 modules of every symbol value, the stop with
// its final bar. Values 0 to 102 are the check characters of zint 2.11's
// set B symbols, 103 to 106 its start and stop characters (tests/oracle/zint_rows.py).
struct code128_row {
    int value;
    const char* modules;
};

// Every row starts with a bar. Rows 0 to 105 have 11 modules and end in a space, so symbols can be
// joined without a gap; only the stop, 106, has 13 and ends in a bar.
const code128_row code128_rows[] = {
    {0, "11011001100"},
    {1, "11001101100"},
    {2, "11001100110"},
    {3, "10010011000"},
    {4, "10010001100"},
    {5, "10001001100"},
    {6, "10011001000"},
    {7, "10011000100"},
    {8, "10001100100"},
    {9, "11001001000"},
    {10, "11001000100"},
    {11, "11000100100"},
    {12, "10110011100"},
    {13, "10011011100"},
    {14, "10011001110"},
    {15, "10111001100"},
    {16, "10011101100"},
    {17, "10011100110"},
    {18, "11001110010"},
    {19, "11001011100"},
    {20, "11001001110"},
    {21, "11011100100"},
    {22, "11001110100"},
    {23, "11101101110"},
    {24, "11101001100"},
    {25, "11100101100"},
    {26, "11100100110"},
    {27, "11101100100"},
    {28, "11100110100"},
    {29, "11100110010"},
    {30, "11011011000"},
    {31, "11011000110"},
    {32, "11000110110"},
    {33, "10100011000"},
    {34, "10001011000"},
    {35, "10001000110"},
    {36, "10110001000"},
    {37, "10001101000"},
    {38, "10001100010"},
    {39, "11010001000"},
    {40, "11000101000"},
    {41, "11000100010"},
    {42, "10110111000"},
    {43, "10110001110"},
    {44, "10001101110"},
    {45, "10111011000"},
    {46, "10111000110"},
    {47, "10001110110"},
    {48, "11101110110"},
    {49, "11010001110"},
    {50, "11000101110"},
    {51, "11011101000"},
    {52, "11011100010"},
    {53, "11011101110"},
    {54, "11101011000"},
    {55, "11101000110"},
    {56, "11100010110"},
    {57, "11101101000"},
    {58, "11101100010"},
    {59, "11100011010"},
    {60, "11101111010"},
    {61, "11001000010"},
    {62, "11110001010"},
    {63, "10100110000"},
    {64, "10100001100"},
    {65, "10010110000"},
    {66, "10010000110"},
    {67, "10000101100"},
    {68, "10000100110"},
    {69, "10110010000"},
    {70, "10110000100"},
    {71, "10011010000"},
    {72, "10011000010"},
    {73, "10000110100"},
    {74, "10000110010"},
    {75, "11000010010"},
    {76, "11001010000"},
    {77, "11110111010"},
    {78, "11000010100"},
    {79, "10001111010"},
    {80, "10100111100"},
    {81, "10010111100"},
    {82, "10010011110"},
    {83, "10111100100"},
    {84, "10011110100"},
    {85, "10011110010"},
    {86, "11110100100"},
    {87, "11110010100"},
    {88, "11110010010"},
    {89, "11011011110"},
    {90, "11011110110"},
    {91, "11110110110"},
    {92, "10101111000"},
    {93, "10100011110"},
    {94, "10001011110"},
    {95, "10111101000"},
    {96, "10111100010"},
    {97, "11110101000"},
    {98, "11110100010"},
    {99, "10111011110"},
    {100, "10111101110"},
    {101, "11101011110"},
    {102, "11110101110"},
    {103, "11010000100"},
    {104, "11010010000"},
    {105, "11010011100"},
    {106, "1100011101011"},
};

class code128_table_row : public testing::TestWithParam<code128_row> {};

// Compares with literals rather than with another call to the encoder, which makes this the
// independent ground for expectations built with symbol().
TEST_P(code128_table_row, has_the_standard_modules) { EXPECT_EQ(symbol(GetParam().value), GetParam().modules); }

INSTANTIATE_TEST_SUITE_P(iso_15417, code128_table_row, testing::ValuesIn(code128_rows),
                         [](const auto& info) { return "value_" + std::to_string(info.param.value); });

}  // namespace
