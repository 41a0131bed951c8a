// Wide/narrow element expansion, shared by Code 39, NW-7 and the 2 of 5 codes.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "symbologies/elements.hpp"

namespace {

using namespace barimg;

struct expansion_case {
    const char* name;
    const char* pattern;
    element_widths widths;
    const char* expected;
};

// The Code 39 digit '1', "100100001": six narrow and three wide elements.
const expansion_case expansions[] = {
    {"class_1", "100100001", {1, 2, 1}, "1101001010110"},
    {"no_gap", "100100001", {1, 2, 0}, "110100101011"},
    {"class_3", "100100001", {2, 5, 2}, "11111001100000110011001111100"},
    {"class_6", "100100001", {2, 6, 3}, "111111001100000011001100111111000"},
    // Narrow elements vanish; the wide ones keep the colour of their position.
    {"narrow_0", "100100001", {0, 2, 1}, "1100110"},
    {"negative_gap", "101", {1, 2, -4}, "11011"},
    // A character other than '0' and '1' adds nothing but keeps its place.
    {"foreign_character", "1x1", {1, 2, 0}, "1111"},
    {"empty", "", {1, 2, 0}, ""},
};

class element_expansion : public testing::TestWithParam<expansion_case> {};

TEST_P(element_expansion, writes_modules_and_counts_them) {
    const expansion_case& c = GetParam();
    std::string out = "prefix";
    const int count = expand_elements(c.pattern, out, c.widths);
    EXPECT_EQ(out, std::string("prefix") + c.expected);
    EXPECT_EQ(count, static_cast<int>(std::string(c.expected).size()));
}

INSTANTIATE_TEST_SUITE_P(worked_cases, element_expansion, testing::ValuesIn(expansions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(width_runs, alternate_from_a_bar) {
    const std::array<std::uint8_t, 4> runs = {2, 1, 1, 4};
    std::string out = "0";
    append_runs(out, runs);
    EXPECT_EQ(out, "0" "11" "0" "1" "0000");
}

}  // namespace
