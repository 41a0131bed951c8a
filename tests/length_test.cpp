// Lengths with a unit, and the whole dots they give at a printer's resolution.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "front/integers.hpp"

namespace {

using barimg::length_in_dots;
using barimg::read_length;

struct dots_case {
    const char* text;
    int dpi;
    long long dots;  // worked out by hand: length / 25.4 mm x dpi, to the nearest dot
};

const dots_case dots_cases[] = {
    // EAN-13 at 100 % (GS1 General Specifications: X = 0.330 mm) on the common label printers.
    {"0.33mm", 203, 3},   // 2.64
    {"0.33mm", 300, 4},   // 3.90
    {"0.33mm", 600, 8},   // 7.80
    {"0.330MM", 300, 4},
    {"0.013in", 300, 4},  // 3.9
    {"0.013IN", 203, 3},  // 2.64
    // EAN-13 at 80 %, the smallest the GS1 General Specifications allow: 0.264 mm.
    {"0.264mm", 203, 2},  // 2.11
    {"0.264mm", 300, 3},  // 3.12
    {"0.264mm", 600, 6},  // 6.24
    // GS1 logistics labels: 0.495 to 1.016 mm.
    {"0.495mm", 600, 12},  // 11.69
    {"1.016mm", 600, 24},
    {"0.495mm", 203, 4},  // 3.96
    {"0.495mm", 300, 6},  // 5.85
    {"1.016mm", 300, 12},  // 12.0
    {"1.016mm", 203, 8},   // 8.12
    // An EAN-13's bar height at 100 %, 22.85 mm.
    {"22.85mm", 300, 270},  // 269.88
    {"22.85mm", 600, 540},  // 539.76
    {"1in", 300, 300},
    {"25.4mm", 203, 203},
    {"38.1mm", 1, 2},       // one and a half dots: up
    {"2.5in", 1, 3},        // half again
    {"0.01mm", 300, 1},     // 0.12, but never less than one dot
    {".5mm", 1000, 20},     // 19.69
    {"0.000001in", 10000, 1},
    {"0mm", 300, 0},        // no length at all, refused as not positive
    {"0.0in", 300, 0},
};

class length_dots : public testing::TestWithParam<dots_case> {};

TEST_P(length_dots, are_the_nearest_whole_number) {
    const dots_case& c = GetParam();
    const std::optional<barimg::length> value = read_length(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(length_in_dots(*value, c.dpi), c.dots) << c.text << " at " << c.dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(table, length_dots, testing::ValuesIn(dots_cases), [](const auto& info) {
    std::string name = std::string(info.param.text) + "_at_" + std::to_string(info.param.dpi);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(length, is_a_number_and_its_unit_only) {
    for (const char* text : {"", "mm", ".mm", "0.33", "33", "0.33cm", "0.33pt", "0.33 mm", " 0.33mm", "+1mm", "-1mm",
                             "1.mm", "1..5mm", "1.5.5mm", "0x1mm", "1e3mm", "0.1234567mm", "1mmm", "in", "0.33m"})
        EXPECT_FALSE(read_length(text)) << '"' << text << '"';
    EXPECT_EQ(read_length("0.123456in")->millionths, 123456);
}

TEST(length, far_past_every_limit_stays_far_past_it) {
    // Whole units saturate at a million: still more dots than any image side.
    const std::optional<barimg::length> huge = read_length("99999999999999999999999mm");
    ASSERT_TRUE(huge);
    EXPECT_GT(length_in_dots(*huge, 10000), 65500);
    EXPECT_EQ(length_in_dots(*read_length("1000000in"), 10000), 10'000'000'000LL);
}

}  // namespace
