// Module strings of the EAN/UPC family and the modulus-10 check digit.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/check_digits.hpp"
#include "symbologies/ean.hpp"

namespace {

using namespace barimg;

// Guards and digit patterns of ISO/IEC 15420, named for the tables below.
const std::string side = "101", centre = "01010", upce_end = "010101";
const std::string A0 = "0001101", A1 = "0011001", A2 = "0010011", A3 = "0111101", A4 = "0100011",
                  A5 = "0110001", A6 = "0101111", A8 = "0110111", A9 = "0001011";
const std::string B0 = "0100111", B1 = "0110011", B3 = "0100001", B4 = "0011101", B5 = "0111001",
                  B6 = "0000101";
const std::string C0 = "1110010", C1 = "1100110", C2 = "1101100", C4 = "1011100", C5 = "1001110",
                  C6 = "1010000", C7 = "1000100", C8 = "1001000", C9 = "1110100";

struct module_case {
    const char* name;
    std::optional<std::string> (*build)(std::string_view);
    const char* data;
    std::string expected;
};

const module_case module_cases[] = {
    // Leading 4 selects parities A B A A B B for 9 0 1 2 3 4.
    {"ean13_4901234567894", build_ean13_modules, "4901234567894",
     side + A9 + B0 + A1 + A2 + B3 + B4 + centre + C5 + C6 + C7 + C8 + C9 + C4 + side},
    {"ean8_96385074", build_ean8_modules, "96385074",
     side + A9 + A6 + A3 + A8 + centre + C5 + C0 + C7 + C4 + side},
    {"upca_036000291452", build_upca_modules, "036000291452",
     side + A0 + A3 + A6 + A0 + A0 + A0 + centre + C2 + C9 + C1 + C4 + C5 + C2 + side},
    // Number system 0, check digit 5: parities B A A B B A.
    {"upce_ns0_0123456", build_upce_modules, "0123456", side + B1 + A2 + A3 + B4 + B5 + A6 + upce_end},
    // Number system 1 inverts the row of check digit 2: A A B B A B.
    {"upce_ns1_1123456", build_upce_modules, "1123456", side + A1 + A2 + B3 + B4 + A5 + B6 + upce_end},
};

class ean_modules : public testing::TestWithParam<module_case> {};

TEST_P(ean_modules, match_the_worked_symbol) {
    const module_case& c = GetParam();
    const auto modules = c.build(c.data);
    ASSERT_TRUE(modules.has_value());
    EXPECT_EQ(*modules, c.expected);
}

INSTANTIATE_TEST_SUITE_P(worked_cases, ean_modules, testing::ValuesIn(module_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ean_modules, upca_is_ean13_after_a_leading_zero) {
    EXPECT_EQ(build_upca_modules("036000291452"), build_ean13_modules("0036000291452"));
}

TEST(ean_modules, lengths_are_95_95_67_51) {
    EXPECT_EQ(build_ean13_modules("0000000000000")->size(), 95u);
    EXPECT_EQ(build_upca_modules("999999999999")->size(), 95u);
    EXPECT_EQ(build_ean8_modules("12345670")->size(), 67u);
    EXPECT_EQ(build_upce_modules("0000000")->size(), 51u);
}

struct refusal_case {
    const char* name;
    std::optional<std::string> (*build)(std::string_view);
    const char* data;
};

const refusal_case refusals[] = {
    {"ean13_short", build_ean13_modules, "490123456789"},
    {"ean13_letter", build_ean13_modules, "490123456789X"},
    {"ean13_colon", build_ean13_modules, "490123456789:"},
    {"upca_space", build_upca_modules, "03600029145 "},
    {"ean8_long", build_ean8_modules, "963850740"},
    {"ean8_sign", build_ean8_modules, "-9638507"},
    {"upce_number_system_2", build_upce_modules, "2123456"},
    {"upce_number_system_9", build_upce_modules, "9123456"},
    {"upce_letter", build_upce_modules, "012345a"},
};

class ean_refusals : public testing::TestWithParam<refusal_case> {};

TEST_P(ean_refusals, give_no_modules) { EXPECT_FALSE(GetParam().build(GetParam().data).has_value()); }

INSTANTIATE_TEST_SUITE_P(bad_data, ean_refusals, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ean_entries, scale_the_pixel_unit_by_the_width_class) {
    EXPECT_EQ(make_ean13("4901234567894", 3)->unit_scale, 3);
    EXPECT_EQ(make_upce("0123456", 6)->unit_scale, 6);
    EXPECT_FALSE(make_ean8("1234567", 1).has_value());
}

struct check_case {
    const char* data;
    const char* extended;
};

// Weight 3 on the rightmost digit and every second one before it.
const check_case mod10_cases[] = {
    {"490123456789", "4901234567894"}, {"03600029145", "036000291452"}, {"9638507", "96385074"},
    {"123456", "1234565"},             {"1234567", "12345670"},         {"1234", "12348"},
    {"5", "55"},                       {"40", "406"},                   {"", "0"},
};

class mod10_check : public testing::TestWithParam<check_case> {};

TEST_P(mod10_check, appends_one_digit) {
    std::string data = GetParam().data;
    const int value = append_mod10_check(data, 3);
    EXPECT_EQ(data, GetParam().extended);
    EXPECT_EQ(value, data.back() - '0');
}

INSTANTIATE_TEST_SUITE_P(worked_values, mod10_check, testing::ValuesIn(mod10_cases));

TEST(mod10_check, stays_a_digit_for_any_bytes) {
    for (const char* data : {"!!!!", "\x01\x02", "zzzz", "\xff\x80", "-"}) {
        std::string extended = data;
        append_mod10_check(extended, 3);
        EXPECT_GE(extended.back(), '0') << data;
        EXPECT_LE(extended.back(), '9') << data;
    }
}

TEST(upce_check, comes_from_the_upca_expansion) {
    // 0 12345 0000 6 -> 5; 1 12345 0000 6 -> 2; last digit 3 and 4 move the zeros.
    EXPECT_EQ(upce_check_digit("0123456"), 5);
    EXPECT_EQ(upce_check_digit("1123456"), 2);
    EXPECT_EQ(upce_check_digit("0123453"), mod10_check_value("01230000045", 3));
    EXPECT_EQ(upce_check_digit("0123454"), mod10_check_value("01234000005", 3));
    EXPECT_EQ(upce_check_digit("0123451"), mod10_check_value("01210000345", 3));
}

}  // namespace
