// Code 128 symbol values, module strings and check characters.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/code128.hpp"

namespace {

using namespace barimg;

std::string symbol(int value, int width_class = 1) {
    std::string out;
    encode_code128_symbol(value, out, width_class);
    return out;
}

TEST(code128_symbols, width_class_2_doubles_every_element) {
    // Start B: 2 1 1 2 1 4 doubled; stop: 2 3 3 1 1 1 and its final 2-module bar, doubled.
    EXPECT_EQ(symbol(code128_start_b, 2), "1111" "00" "11" "0000" "11" "00000000");
    EXPECT_EQ(symbol(code128_stop, 2), "1111" "000000" "111111" "00" "11" "00" "1111");
    for (int value = 0; value <= 105; ++value) EXPECT_EQ(symbol(value).size(), 11u) << value;
    EXPECT_EQ(symbol(code128_stop).size(), 13u);
}

TEST(code128_modules, are_start_data_and_stop) {
    // A B C in set B: values 33 34 35.
    EXPECT_EQ(build_code128_modules("ABC", 'B', 1),
              symbol(code128_start_b) + symbol(33) + symbol(34) + symbol(35) + symbol(code128_stop));
    // Set A: lower-case letters are the control characters 64 to 95.
    EXPECT_EQ(build_code128_modules("a", 'A', 1), symbol(code128_start_a) + symbol(65) + symbol(code128_stop));
    // Set C: digit pairs, and an appended check pair ':0' is 100.
    EXPECT_EQ(build_code128_modules("98:0", 'C', 1),
              symbol(code128_start_c) + symbol(98) + symbol(100) + symbol(code128_stop));
    // An appended check byte 128 is the value 96.
    EXPECT_EQ(build_code128_modules("\x80", 'B', 1), symbol(code128_start_b) + symbol(96) + symbol(code128_stop));
}

TEST(code128_modules, length_is_11_per_symbol_plus_2_times_the_width_class) {
    for (int width_class = 1; width_class <= 6; ++width_class) {
        EXPECT_EQ(build_code128_modules("ABC", 'B', width_class)->size(), 57u * width_class);
        // 31 characters, none cut at any class.
        EXPECT_EQ(build_code128_modules(std::string(31, 'x'), 'B', width_class)->size(),
                  (11u * 33 + 2) * width_class);
        EXPECT_EQ(build_code128_modules(std::string(30, '5'), 'C', width_class)->size(),
                  (11u * 17 + 2) * width_class);
    }
}

TEST(code128_modules, data_with_no_values_in_the_set_is_refused) {
    const struct {
        const char* data;
        char set;
    } refused[] = {{"123", 'C'}, {"1a", 'C'}, {":3", 'C'}, {";0", 'C'}, {"1", 'C'},
                   {"\x1f", 'A'}, {"A\x87", 'B'}, {"\xff", 'B'}, {"\t", 'B'}};
    for (const auto& r : refused) EXPECT_FALSE(build_code128_modules(r.data, r.set, 1).has_value()) << r.data;
    EXPECT_TRUE(build_code128_modules("\x7f\x86", 'A', 1).has_value());
}

struct check_case {
    const char* name;
    char set;
    std::string data;
    std::string extended;
};

const check_case check_cases[] = {
    {"abc_set_b", 'B', "ABC", "ABC!"},  // 206 + 104 = 310, 1 mod 103
    {"abc_set_a", 'A', "ABC", "ABC "},  // 309, 0 mod 103
    {"empty_set_b", 'B', "", "!"},
    {"empty_set_a", 'A', "", " "},
    {"check_del", 'B', "CodeQ", "CodeQ\x7f"},
    {"check_value_96", 'B', "A?", "A?\x80"},
    {"check_value_102", 'B', "Codeg", "Codeg\x86"},
    {"pairs_123456", 'C', "123456", "12345644"},
    {"empty_set_c", 'C', "", "02"},
    {"check_100", 'C', "98", "98:0"},
    {"check_102", 'C', "123441", "123441:2"},
};

class code128_check : public testing::TestWithParam<check_case> {};

TEST_P(code128_check, appends_the_modulus_103_value) {
    const check_case& c = GetParam();
    std::string data = c.data;
    if (c.set == 'C')
        append_code128c_check(data);
    else
        append_code128_check(c.set, data);
    EXPECT_EQ(data, c.extended);
    EXPECT_TRUE(build_code128_modules(data, c.set, 1).has_value());
}

INSTANTIATE_TEST_SUITE_P(worked_values, code128_check, testing::ValuesIn(check_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
