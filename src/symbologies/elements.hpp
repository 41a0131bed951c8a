// Turning width runs and wide/narrow element patterns into module strings.
// Every family builds its modules through these helpers, so the rule that a
// run alternates bar, space, bar, ... lives in exactly one place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "symbologies/symbol.hpp"

namespace barimg {

// Appends `widths[i]` modules for each run, '1' for runs at even
// positions (bars) and '0' for odd ones (spaces).
void append_runs(std::string& out, std::span<const std::uint8_t> widths);

// The widths one element pattern character stands for, in modules.
struct element_widths {
    int narrow;
    int wide;
    int gap;
};

// Appends one symbol character's pattern ('0' narrow, '1' wide, from a
// bar) and its light gap; returns the number of modules appended. A
// character other than '0' and '1', or a width of 0 or less, adds nothing
// but keeps its bar/space position.
int expand_elements(std::string_view pattern, std::string& out, element_widths widths);

// Narrow, wide and gap widths of Code 39 and NW-7 by width class 1 to 6.
inline constexpr std::array<element_widths, width_class_count> code39_nw7_width_rows = {{
    {1, 2, 1}, {1, 2, 2}, {2, 5, 2}, {2, 5, 3}, {2, 5, 5}, {2, 6, 3},
}};

// Narrow and wide widths of the codes with no gaps between their
// characters, Interleaved 2 of 5 and MSI, by width class 1 to 6.
inline constexpr std::array<element_widths, width_class_count> continuous_width_rows = {{
    {1, 2, 0}, {1, 3, 0}, {2, 4, 0}, {2, 5, 0}, {2, 6, 0}, {2, 7, 0},
}};

// The row of a width table for a width class, 1 to width_class_count (the
// front end refuses any other).
template <typename Row, std::size_t N>
const Row& width_row(const std::array<Row, N>& rows, int width_class) {
    static_assert(N == width_class_count, "one row per width class");
    return rows.at(static_cast<std::size_t>(width_class - 1));
}

// A discrete code's symbol: `start`, one symbol character per data
// character, `stop`, each pattern followed by the gap. An empty start or
// stop adds nothing. Nothing when `pattern_of` has no pattern for a character.
using pattern_lookup = std::optional<std::string_view> (*)(char);
std::optional<std::string> expand_characters(std::string_view start, std::string_view data, std::string_view stop,
                                             pattern_lookup pattern_of, element_widths widths);

// A pattern of '0' and '1' elements with `wide` wide ones among `length`.
constexpr bool is_element_pattern(std::string_view pattern, std::size_t length, std::size_t wide) {
    std::size_t wides = 0;
    for (char c : pattern) {
        if (c != '0' && c != '1') return false;
        wides += c == '1';
    }
    return pattern.size() == length && wides == wide;
}

// Whether no two rows have the same key: a pattern, or a character.
template <typename Row, std::size_t N, typename Key>
constexpr bool all_distinct(const std::array<Row, N>& rows, Key key) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (key(rows[i]) == key(rows[j])) return false;
    return true;
}

// Only A to Z, so both cases of a letter share a pattern.
constexpr char to_lower_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One row of a character table: letters in lower case.
struct character_pattern {
    char character;
    std::string_view pattern;
};

// No two rows of a character table share a character or a pattern.
template <std::size_t N>
constexpr bool rows_are_distinct(const std::array<character_pattern, N>& table) {
    return all_distinct(table, [](const character_pattern& r) { return r.character; }) &&
           all_distinct(table, [](const character_pattern& r) { return r.pattern; });
}

// The row of a character after folding A to Z; '\' looks up '$', which
// Code 39 and NW-7 both draw for it. -1 when the table has no row.
template <std::size_t N>
constexpr int find_character(const std::array<character_pattern, N>& table, char character) {
    const char folded = character == '\\' ? '$' : to_lower_letter(character);
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].character == folded) return static_cast<int>(i);
    return -1;
}

}  // namespace barimg
