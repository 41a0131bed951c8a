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

struct check_case {
    const char* data;
    const char* extended;
};

const check_case check_cases[] = {
    {"CODE39", "CODE39W"},  // sum 75, remainder 32
    {"12345", "12345f"},    // no upper-case letter: the check letter stays lower case
    {"Abc", "AbcX"},        // one upper-case letter turns it
    {"A-$", "A-$%"},        // sum 85, remainder 42
    {"A-\\", "A-\\%"},      // '\' counts as '$'
    {"", "0"},
    {"#*1", "#*11"},        // characters outside the table count nothing
};

TEST(code39_check, appends_the_modulus_43_character) {
    for (const auto& c : check_cases) {
        std::string data = c.data;
        const char check = append_code39_check(data);
        EXPECT_EQ(data, c.extended) << c.data;
        EXPECT_EQ(check, data.back());
    }
}

TEST(code39_check, value_39_is_dollar_and_drawn_as_dollar) {
    // '$' alone: 39 -> '$'.
    std::string data = "$";
    EXPECT_EQ(append_code39_check(data), '$');
    EXPECT_EQ(code39_pattern('$'), code39_pattern('\\'));
}

}  // namespace
