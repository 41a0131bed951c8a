// Turning width runs and wide/narrow element patterns into module strings.
// Every family builds its modules through these helpers, so the rule that a
// run alternates bar, space, bar, ... lives in exactly one place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace barimg {

// Appends `widths[i] * scale` modules for each run, '1' for runs at even
// positions (bars) and '0' for odd ones (spaces). A run of zero or negative
// width adds nothing but still takes its position.
void append_runs(std::string& out, std::span<const std::uint8_t> widths, int scale = 1);

// The widths one element pattern character stands for.
struct element_widths {
    int narrow;
    int wide;
    int gap;
};

// Expands one symbol character's pattern and its light gap; returns the
// number of module characters appended. Pattern characters other than '0'
// and '1' add nothing but keep their bar/space position.
int expand_elements(std::string_view pattern, std::string& out, element_widths widths);

// Expands a whole element string with no gap: exactly expand_elements with a gap of 0.
int expand_alternating(std::string_view elements, std::string& out, int narrow, int wide);

}  // namespace barimg
