#include "symbologies/code128.hpp"

#include "symbologies/elements.hpp"

#include <array>
#include <cstdint>

namespace barimg {
namespace {

// ISO/IEC 15417: bar, space, bar, space, bar, space widths in modules of
// the symbol values 0 to 106; the stop's final two-module bar is not stored.
using code128_row = std::array<std::uint8_t, 6>;
constexpr std::array<code128_row, 107> code128_widths = {{
    {2, 1, 2, 2, 2, 2}, {2, 2, 2, 1, 2, 2}, {2, 2, 2, 2, 2, 1}, {1, 2, 1, 2, 2, 3}, {1, 2, 1, 3, 2, 2},  // 0
    {1, 3, 1, 2, 2, 2}, {1, 2, 2, 2, 1, 3}, {1, 2, 2, 3, 1, 2}, {1, 3, 2, 2, 1, 2}, {2, 2, 1, 2, 1, 3},  // 5
    {2, 2, 1, 3, 1, 2}, {2, 3, 1, 2, 1, 2}, {1, 1, 2, 2, 3, 2}, {1, 2, 2, 1, 3, 2}, {1, 2, 2, 2, 3, 1},  // 10
    {1, 1, 3, 2, 2, 2}, {1, 2, 3, 1, 2, 2}, {1, 2, 3, 2, 2, 1}, {2, 2, 3, 2, 1, 1}, {2, 2, 1, 1, 3, 2},  // 15
    {2, 2, 1, 2, 3, 1}, {2, 1, 3, 2, 1, 2}, {2, 2, 3, 1, 1, 2}, {3, 1, 2, 1, 3, 1}, {3, 1, 1, 2, 2, 2},  // 20
    {3, 2, 1, 1, 2, 2}, {3, 2, 1, 2, 2, 1}, {3, 1, 2, 2, 1, 2}, {3, 2, 2, 1, 1, 2}, {3, 2, 2, 2, 1, 1},  // 25
    {2, 1, 2, 1, 2, 3}, {2, 1, 2, 3, 2, 1}, {2, 3, 2, 1, 2, 1}, {1, 1, 1, 3, 2, 3}, {1, 3, 1, 1, 2, 3},  // 30
    {1, 3, 1, 3, 2, 1}, {1, 1, 2, 3, 1, 3}, {1, 3, 2, 1, 1, 3}, {1, 3, 2, 3, 1, 1}, {2, 1, 1, 3, 1, 3},  // 35
    {2, 3, 1, 1, 1, 3}, {2, 3, 1, 3, 1, 1}, {1, 1, 2, 1, 3, 3}, {1, 1, 2, 3, 3, 1}, {1, 3, 2, 1, 3, 1},  // 40
    {1, 1, 3, 1, 2, 3}, {1, 1, 3, 3, 2, 1}, {1, 3, 3, 1, 2, 1}, {3, 1, 3, 1, 2, 1}, {2, 1, 1, 3, 3, 1},  // 45
    {2, 3, 1, 1, 3, 1}, {2, 1, 3, 1, 1, 3}, {2, 1, 3, 3, 1, 1}, {2, 1, 3, 1, 3, 1}, {3, 1, 1, 1, 2, 3},  // 50
    {3, 1, 1, 3, 2, 1}, {3, 3, 1, 1, 2, 1}, {3, 1, 2, 1, 1, 3}, {3, 1, 2, 3, 1, 1}, {3, 3, 2, 1, 1, 1},  // 55
    {3, 1, 4, 1, 1, 1}, {2, 2, 1, 4, 1, 1}, {4, 3, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 4}, {1, 1, 1, 4, 2, 2},  // 60
    {1, 2, 1, 1, 2, 4}, {1, 2, 1, 4, 2, 1}, {1, 4, 1, 1, 2, 2}, {1, 4, 1, 2, 2, 1}, {1, 1, 2, 2, 1, 4},  // 65
    {1, 1, 2, 4, 1, 2}, {1, 2, 2, 1, 1, 4}, {1, 2, 2, 4, 1, 1}, {1, 4, 2, 1, 1, 2}, {1, 4, 2, 2, 1, 1},  // 70
    {2, 4, 1, 2, 1, 1}, {2, 2, 1, 1, 1, 4}, {4, 1, 3, 1, 1, 1}, {2, 4, 1, 1, 1, 2}, {1, 3, 4, 1, 1, 1},  // 75
    {1, 1, 1, 2, 4, 2}, {1, 2, 1, 1, 4, 2}, {1, 2, 1, 2, 4, 1}, {1, 1, 4, 2, 1, 2}, {1, 2, 4, 1, 1, 2},  // 80
    {1, 2, 4, 2, 1, 1}, {4, 1, 1, 2, 1, 2}, {4, 2, 1, 1, 1, 2}, {4, 2, 1, 2, 1, 1}, {2, 1, 2, 1, 4, 1},  // 85
    {2, 1, 4, 1, 2, 1}, {4, 1, 2, 1, 2, 1}, {1, 1, 1, 1, 4, 3}, {1, 1, 1, 3, 4, 1}, {1, 3, 1, 1, 4, 1},  // 90
    {1, 1, 4, 1, 1, 3}, {1, 1, 4, 3, 1, 1}, {4, 1, 1, 1, 1, 3}, {4, 1, 1, 3, 1, 1}, {1, 1, 3, 1, 4, 1},  // 95
    {1, 1, 4, 1, 3, 1}, {3, 1, 1, 1, 4, 1}, {4, 1, 1, 1, 3, 1}, {2, 1, 1, 4, 1, 2}, {2, 1, 1, 2, 1, 4},  // 100
    {2, 1, 1, 2, 3, 2}, {2, 3, 3, 1, 1, 1},                                                              // 105
}};

// Every symbol character is 11 modules, its bars an even number of them;
// and no two values share a pattern.
constexpr bool rows_are_well_formed() {
    for (std::size_t v = 0; v < code128_widths.size(); ++v) {
        const auto& r = code128_widths[v];
        int modules = 0;
        for (auto w : r) modules += w;
        if (modules != 11 || (r[0] + r[2] + r[4]) % 2 != 0) return false;
        for (std::size_t u = 0; u < v; ++u)
            if (code128_widths[u] == r) return false;
    }
    return true;
}
static_assert(rows_are_well_formed());

constexpr std::uint8_t stop_final_bar = 2;

int start_value(char set_letter) {
    return set_letter == 'A' ? code128_start_a : set_letter == 'B' ? code128_start_b : code128_start_c;
}

int byte_value(char c) { return static_cast<unsigned char>(c) - 32; }

// A set C pair: two digits, or ':' and a digit for the check values 100 to 102.
int pair_value(char first, char second) {
    if (second < '0' || second > '9' || first < '0' || first > ':') return -1;
    const int value = 10 * (first - '0') + (second - '0');
    return value <= 102 ? value : -1;
}

int modulo_103(long long sum) { return static_cast<int>(((sum % 103) + 103) % 103); }

}  // namespace

void encode_code128_symbol(int value, std::string& out, int width_class) {
    const code128_row& row = code128_widths[static_cast<std::size_t>(value)];
    append_runs(out, row, width_class);
    if (value == code128_stop) out.append(static_cast<std::size_t>(stop_final_bar * width_class), '1');
}

std::optional<std::vector<int>> code128_values(std::string_view data, char set_letter) {
    std::vector<int> values{start_value(set_letter)};
    if (set_letter == 'C') {
        if (data.size() % 2 != 0) return std::nullopt;
        for (std::size_t i = 0; i < data.size(); i += 2) {
            const int value = pair_value(data[i], data[i + 1]);
            if (value < 0) return std::nullopt;
            values.push_back(value);
        }
    } else {
        for (char c : data) {
            const int value = byte_value(c);
            if (value < 0 || value > 102) return std::nullopt;
            values.push_back(value);
        }
    }
    values.push_back(code128_stop);
    return values;
}

std::optional<std::string> build_code128_modules(std::string_view data, char set_letter, int width_class) {
    const auto values = code128_values(data, set_letter);
    if (!values) return std::nullopt;
    std::string out;
    out.reserve((11 * values->size() + stop_final_bar) * static_cast<std::size_t>(width_class));
    for (int value : *values) encode_code128_symbol(value, out, width_class);
    return out;
}

encoded_result make_code128a(std::string_view data, int width_class) {
    return as_symbol(build_code128_modules(data, 'A', width_class));
}
encoded_result make_code128b(std::string_view data, int width_class) {
    return as_symbol(build_code128_modules(data, 'B', width_class));
}
encoded_result make_code128c(std::string_view data, int width_class) {
    return as_symbol(build_code128_modules(data, 'C', width_class));
}

void append_code128_check(char set_letter, std::string& data) {
    long long sum = start_value(set_letter);
    for (std::size_t i = 0; i < data.size(); ++i) sum += static_cast<long long>(i + 1) * byte_value(data[i]);
    data.push_back(static_cast<char>(modulo_103(sum) + 32));
}

void append_code128c_check(std::string& data) {
    long long sum = code128_start_c;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        sum += static_cast<long long>(i / 2 + 1) * (10 * (data[i] - '0') + (data[i + 1] - '0'));
    const int q = modulo_103(sum);
    data.push_back(static_cast<char>('0' + q / 10));
    data.push_back(static_cast<char>('0' + q % 10));
}

}  // namespace barimg
