#include "symbologies/code93.hpp"

#include <array>
#include <cstdint>

#include "symbologies/code39.hpp"
#include "symbologies/code39_full_ascii.hpp"
#include "symbologies/elements.hpp"

namespace barimg {
namespace {

// ANSI/AIM BC5: bar, space, bar, space, bar, space widths in modules of the
// values 0 to 46: the 43 data characters in Code 39's order, then the
// shifts ($) (%) (/) (+).
using code93_row = std::array<std::uint8_t, 6>;
constexpr std::array<code93_row, 47> code93_widths = {{
    {1, 3, 1, 1, 1, 2}, {1, 1, 1, 2, 1, 3}, {1, 1, 1, 3, 1, 2}, {1, 1, 1, 4, 1, 1}, {1, 2, 1, 1, 1, 3},  // 0
    {1, 2, 1, 2, 1, 2}, {1, 2, 1, 3, 1, 1}, {1, 1, 1, 1, 1, 4}, {1, 3, 1, 2, 1, 1}, {1, 4, 1, 1, 1, 1},  // 5
    {2, 1, 1, 1, 1, 3}, {2, 1, 1, 2, 1, 2}, {2, 1, 1, 3, 1, 1}, {2, 2, 1, 1, 1, 2}, {2, 2, 1, 2, 1, 1},  // A
    {2, 3, 1, 1, 1, 1}, {1, 1, 2, 1, 1, 3}, {1, 1, 2, 2, 1, 2}, {1, 1, 2, 3, 1, 1}, {1, 2, 2, 1, 1, 2},  // F
    {1, 3, 2, 1, 1, 1}, {1, 1, 1, 1, 2, 3}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 3, 2, 1}, {1, 2, 1, 1, 2, 2},  // K
    {1, 3, 1, 1, 2, 1}, {2, 1, 2, 1, 1, 2}, {2, 1, 2, 2, 1, 1}, {2, 1, 1, 1, 2, 2}, {2, 1, 1, 2, 2, 1},  // P
    {2, 2, 1, 1, 2, 1}, {2, 2, 2, 1, 1, 1}, {1, 1, 2, 1, 2, 2}, {1, 1, 2, 2, 2, 1}, {1, 2, 2, 1, 2, 1},  // U
    {1, 2, 3, 1, 1, 1}, {1, 2, 1, 1, 3, 1}, {3, 1, 1, 1, 1, 2}, {3, 1, 1, 2, 1, 1}, {3, 2, 1, 1, 1, 1},  // Z
    {1, 1, 2, 1, 3, 1}, {1, 1, 3, 1, 2, 1}, {2, 1, 1, 1, 3, 1}, {1, 2, 1, 2, 2, 1}, {3, 1, 2, 1, 1, 1},  // /
    {3, 1, 1, 1, 2, 1}, {1, 2, 2, 2, 1, 1},                                                              // (/)
}};
constexpr code93_row start_stop = {1, 1, 1, 1, 4, 1};
constexpr int first_shift = 43;                   // ($); then (%) (/) (+)
constexpr std::string_view shifts = "$%/+";       // the full ASCII table's shifts, in that order
constexpr int modulus = static_cast<int>(code93_widths.size());
constexpr int c_max_weight = 20, k_max_weight = 15;

// Nine modules to a character, each element one to four modules wide; no
// two values, nor a value and start/stop, share a pattern.
constexpr bool rows_are_well_formed() {
    for (std::size_t v = 0; v <= code93_widths.size(); ++v) {
        const code93_row& r = v < code93_widths.size() ? code93_widths[v] : start_stop;
        int modules = 0;
        for (auto w : r) {
            if (w < 1 || w > 4) return false;
            modules += w;
        }
        if (modules != 9) return false;
        for (std::size_t u = 0; u < v; ++u)
            if (code93_widths[u] == r) return false;
    }
    return true;
}
static_assert(rows_are_well_formed());
static_assert(first_shift + static_cast<int>(shifts.size()) == modulus);

}  // namespace

std::optional<std::vector<int>> code93_values(std::string_view data) {
    std::vector<int> values;
    for (char c : data) {
        if (const int value = code39_value(c); value >= 0) {
            values.push_back(value);
            continue;
        }
        // BC5 shares Code 39's full ASCII pairs, with its own four shifts.
        const std::string_view pair = code39_full_ascii(c);
        if (pair.size() != 2) return std::nullopt;
        values.push_back(first_shift + static_cast<int>(shifts.find(pair[0])));
        values.push_back(code39_value(pair[1]));
    }
    return values;
}

int code93_check_value(const std::vector<int>& values, int max_weight) {
    int sum = 0, weight = 1;
    for (auto v = values.rbegin(); v != values.rend(); ++v) {
        sum += *v * weight;
        weight = weight == max_weight ? 1 : weight + 1;
    }
    return sum % modulus;
}

std::string build_code93_modules(std::vector<int> values) {
    values.push_back(code93_check_value(values, c_max_weight));
    values.push_back(code93_check_value(values, k_max_weight));
    std::string out;
    append_runs(out, start_stop);
    for (int v : values) append_runs(out, code93_widths[static_cast<std::size_t>(v)]);
    append_runs(out, start_stop);
    out += '1';  // the termination bar
    return out;
}

encode_result encode_code93(std::string_view data, bool, int width_class) {
    if (auto reason = length_refusal(data, "Code 93 data")) return refused(std::move(*reason));
    for (char c : data)
        if (code39_full_ascii(c).empty()) return refused("Code 93 cannot encode " + character_name(c));
    return drawn(build_code93_modules(*code93_values(data)), std::string(data), width_class);
}

}  // namespace barimg
