#include "symbologies/code128.hpp"

#include "symbologies/elements.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace barimg {
namespace {

// ISO/IEC 15417: bar, space, bar, space, bar, space widths in modules of
// the symbol values 0 to 106; the stop's final two-module bar is not stored.
using code128_row = std::array<std::uint8_t, 6>;
constexpr std::array<code128_row, code128_stop + 1> code128_widths = {{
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
constexpr int modules_per_symbol = 11;
constexpr bool rows_are_well_formed() {
    for (std::size_t v = 0; v < code128_widths.size(); ++v) {
        const auto& r = code128_widths[v];
        int modules = 0;
        for (auto w : r) modules += w;
        if (modules != modules_per_symbol || (r[0] + r[2] + r[4]) % 2 != 0) return false;
        for (std::size_t u = 0; u < v; ++u)
            if (code128_widths[u] == r) return false;
    }
    return true;
}
static_assert(rows_are_well_formed());

constexpr std::uint8_t stop_final_bar = 2;

// The check value is the weighted sum modulo 103: one of the values 0 to 102.
constexpr int check_modulus = 103;
static_assert(check_modulus == code128_start_a);

// Sets A and B give a byte the value byte - 32: space is 0. Set A reaches
// its control characters NUL to US through the bytes 96 to 127 (values 64 to 95).
constexpr int first_byte = 32, last_byte = 127;

int start_value(char set_letter) {
    return set_letter == 'A' ? code128_start_a : set_letter == 'B' ? code128_start_b : code128_start_c;
}

std::string_view set_name(char set_letter) {
    return set_letter == 'A' ? "Code 128 set A" : set_letter == 'B' ? "Code 128 set B" : "Code 128 set C";
}

}  // namespace

void encode_code128_symbol(int value, std::string& out, int width_class) {
    const code128_row& row = code128_widths[static_cast<std::size_t>(value)];
    append_runs(out, row, width_class);
    if (value == code128_stop) out.append(static_cast<std::size_t>(stop_final_bar * width_class), '1');
}

std::optional<std::vector<int>> code128_values(std::string_view data, char set_letter) {
    std::vector<int> values;
    if (set_letter == 'C') {
        if (data.size() % 2 != 0 || !all_digits(data)) return std::nullopt;
        values.reserve(data.size() / 2);
        for (std::size_t i = 0; i < data.size(); i += 2) values.push_back(10 * (data[i] - '0') + (data[i + 1] - '0'));
    } else {
        values.reserve(data.size());
        for (char c : data) {
            const int byte = static_cast<unsigned char>(c);
            if (byte < first_byte || byte > last_byte) return std::nullopt;
            values.push_back(byte - first_byte);
        }
    }
    return values;
}

int code128_check_value(int start, std::span<const int> values) {
    long long sum = start;
    for (std::size_t i = 0; i < values.size(); ++i) sum += static_cast<long long>(i + 1) * values[i];
    return static_cast<int>(sum % check_modulus);
}

std::string build_code128_symbol(int start, std::span<const int> values, int width_class) {
    std::string out;
    out.reserve((static_cast<std::size_t>(modules_per_symbol) * (values.size() + 2) + stop_final_bar) *
                static_cast<std::size_t>(width_class));
    encode_code128_symbol(start, out, width_class);
    for (int value : values) encode_code128_symbol(value, out, width_class);
    encode_code128_symbol(code128_stop, out, width_class);
    return out;
}

std::optional<std::string> build_code128_modules(std::string_view data, char set_letter, int width_class) {
    const auto values = code128_values(data, set_letter);
    if (!values) return std::nullopt;
    return build_code128_symbol(start_value(set_letter), *values, width_class);
}

encode_result encode_code128_set(char set_letter, std::string_view data, bool check, int width_class) {
    std::optional<std::vector<int>> values = code128_values(data, set_letter);
    if (!values) {
        if (set_letter == 'C') return refused("Code 128 set C data must be an even number of digits");
        return refused(std::string(set_name(set_letter)) + " data must be bytes 32 to 127");
    }
    const int start = start_value(set_letter);
    std::string caption(data);
    if (check) {
        // The caption shows the check as the set's own text for its value:
        // a byte 32 + value in sets A and B (DEL, or 128 to 134, for 95 to
        // 102), two digits in set C (':' first for 100 to 102).
        const int q = code128_check_value(start, *values);
        values->push_back(q);
        if (set_letter == 'C') {
            caption += static_cast<char>('0' + q / 10);
            caption += static_cast<char>('0' + q % 10);
        } else {
            caption += static_cast<char>(first_byte + q);
        }
    }
    if (auto reason = length_refusal(caption, "Code 128 data")) return refused(std::move(*reason));
    std::string modules = build_code128_symbol(start, *values, width_class);
    return drawn(std::move(modules), std::move(caption));
}

encode_result encode_code128a(std::string_view data, bool check, int width_class) {
    return encode_code128_set('A', data, check, width_class);
}
encode_result encode_code128b(std::string_view data, bool check, int width_class) {
    return encode_code128_set('B', data, check, width_class);
}
encode_result encode_code128c(std::string_view data, bool check, int width_class) {
    return encode_code128_set('C', data, check, width_class);
}

}  // namespace barimg
