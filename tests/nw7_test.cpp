// NW-7 module strings and the characters it refuses.
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_FALSE(make_nw7("a1e", 1).has_value());
}

}  // namespace
