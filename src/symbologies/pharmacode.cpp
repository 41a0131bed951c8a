/*
 * Reads a decimal number, turns it into a row of narrow and wide bars, and expands these with
 * equal spaces into modules. The value is parsed and range-checked before pharmacode_bars sees it.
 * The caption is printed from the number, not copied from the input, so leading zeros vanish from
 * it.
 */
#include "symbologies/pharmacode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "symbologies/elements.hpp"

namespace barimg {
namespace {

// Laetus Pharmacode: a narrow bar 0.5 mm, a wide bar 1.5 mm, each space
// 1.0 mm; every width class keeps the ratio 1 : 3 : 2.
constexpr std::array<element_widths, width_class_count> pharmacode_width_rows = {{
    {1, 3, 2}, {2, 6, 4}, {3, 9, 6}, {4, 12, 8}, {5, 15, 10}, {6, 18, 12},
}};

constexpr bool rows_keep_the_ratio() {
    for (const element_widths& row : pharmacode_width_rows)
        if (row.wide != 3 * row.narrow || row.gap != 2 * row.narrow) return false;
    return true;
}
static_assert(rows_keep_the_ratio());

std::string range_text() { return std::to_string(pharmacode_min) + " to " + std::to_string(pharmacode_max); }

}  // namespace

std::string pharmacode_bars(int number) {
    std::string bars;
    while (number > 0) {
        // Taking bars from the right, a narrow one counts 1 and a wide one 2, and halving moves to
        // the next. An even number needs the wide bar to leave an even rest: 12 gives wide and 5,
        // narrow and 2, wide and 0, so "101".
        const bool wide = number % 2 == 0;
        bars.insert(bars.begin(), wide ? '1' : '0');
        number = (number - (wide ? 2 : 1)) / 2;
    }
    return bars;
}

encode_result encode_pharmacode(std::string_view data, bool, int width_class) {
    int number = 0;
    for (char c : data) {
        if (!is_digit(c))
            return refused("Pharmacode cannot encode " + character_name(c) + ": only a number " + range_text());
        // Capped one above the maximum, so a long input can neither overflow int nor fall back
        // into range.
        number = std::min(number * 10 + (c - '0'), pharmacode_max + 1);
    }
    if (data.empty()) return refused("Pharmacode holds " + range_text() + ", not an empty number");
    if (number < pharmacode_min || number > pharmacode_max)
        return refused("Pharmacode holds " + range_text() + ", not " +
                       (data.size() <= max_data_length ? std::string(data) : "a number of that many digits"));
    const element_widths row = width_row(pharmacode_width_rows, width_class);
    std::vector<std::uint8_t> runs;
    for (char bar : pharmacode_bars(number)) {
        // A space goes before every bar but the first, so the runs start and end with a bar.
        if (!runs.empty()) runs.push_back(static_cast<std::uint8_t>(row.gap));
        runs.push_back(static_cast<std::uint8_t>(bar == '1' ? row.wide : row.narrow));
    }
    std::string modules;
    append_runs(modules, runs);
    return drawn(std::move(modules), std::to_string(number));
}

}  // namespace barimg
