#include "symbologies/ean.hpp"

#include <array>

#include "symbologies/check_digits.hpp"

namespace barimg {
namespace {

constexpr int digit_modules = 7;
using ean_pattern = std::array<char, digit_modules>;
using ean_set = std::array<ean_pattern, 10>;

// Number set A of ISO/IEC 15420 (odd parity, left halves), indexed by digit.
constexpr std::array<std::string_view, 10> ean_set_a_rows = {
    "0001101", "0011001", "0010011", "0111101", "0100011",
    "0110001", "0101111", "0111011", "0110111", "0001011",
};

constexpr ean_set make_set_a() {
    ean_set set{};
    for (std::size_t d = 0; d < set.size(); ++d)
        for (std::size_t m = 0; m < digit_modules; ++m) set[d][m] = ean_set_a_rows[d][m];
    return set;
}

// Set C (right halves) is set A with every module inverted.
constexpr ean_set make_set_c(const ean_set& a) {
    ean_set set{};
    for (std::size_t d = 0; d < set.size(); ++d)
        for (std::size_t m = 0; m < digit_modules; ++m) set[d][m] = a[d][m] == '1' ? '0' : '1';
    return set;
}

// Set B (even parity, left halves) is set C read backwards.
constexpr ean_set make_set_b(const ean_set& c) {
    ean_set set{};
    for (std::size_t d = 0; d < set.size(); ++d)
        for (std::size_t m = 0; m < digit_modules; ++m) set[d][m] = c[d][digit_modules - 1 - m];
    return set;
}

constexpr ean_set ean_set_a = make_set_a();
constexpr ean_set ean_set_c = make_set_c(ean_set_a);
constexpr ean_set ean_set_b = make_set_b(ean_set_c);

constexpr std::string_view view(const ean_pattern& p) { return {p.data(), p.size()}; }

static_assert(view(ean_set_a[0]) == "0001101");
static_assert(view(ean_set_b[0]) == "0100111");
static_assert(view(ean_set_c[0]) == "1110010");

// The leading digit of an EAN-13 as the parities of its left half
// ('0' set A, '1' set B), ISO/IEC 15420.
constexpr std::array<std::string_view, 10> ean_parity_rows = {
    "000000", "001011", "001101", "001110", "010011",
    "011001", "011100", "010101", "010110", "011010",
};

// UPC-E parities for number system 0 by check digit ('1' even: set B,
// '0' odd: set A); number system 1 takes the inverse.
constexpr std::array<std::string_view, 10> short_form_rows = {
    "111000", "110100", "110010", "110001", "101100",
    "100110", "100011", "101010", "101001", "100101",
};

constexpr std::string_view side_guard = "101";
constexpr std::string_view centre_guard = "01010";
constexpr std::string_view upce_end_guard = "010101";

int digit_value(char c) { return c - '0'; }

bool digits_of_length(std::string_view data, std::size_t length) {
    return data.size() == length && all_digits(data);
}

void append_digit(std::string& out, const ean_set& set, char digit) {
    out += view(set[static_cast<std::size_t>(digit_value(digit))]);
}

// Left half in sets A/B by parity row, centre guard, right half in set C.
std::string build_two_halves(std::string_view left, std::string_view parity, std::string_view right) {
    std::string out;
    out.reserve(side_guard.size() * 2 + centre_guard.size() + (left.size() + right.size()) * digit_modules);
    out += side_guard;
    for (std::size_t i = 0; i < left.size(); ++i)
        append_digit(out, parity[i] == '1' ? ean_set_b : ean_set_a, left[i]);
    out += centre_guard;
    for (char d : right) append_digit(out, ean_set_c, d);
    out += side_guard;
    return out;
}

}  // namespace

std::optional<std::string> build_ean13_modules(std::string_view data) {
    if (!digits_of_length(data, 13)) return std::nullopt;
    const auto parity = ean_parity_rows[static_cast<std::size_t>(digit_value(data[0]))];
    return build_two_halves(data.substr(1, 6), parity, data.substr(7, 6));
}

std::optional<std::string> build_upca_modules(std::string_view data) {
    // A UPC-A symbol is the EAN-13 symbol of the same digits after a leading '0'.
    if (!digits_of_length(data, 12)) return std::nullopt;
    std::string ean13(1, '0');
    ean13 += data;
    return build_ean13_modules(ean13);
}

std::optional<std::string> build_ean8_modules(std::string_view data) {
    if (!digits_of_length(data, 8)) return std::nullopt;
    return build_two_halves(data.substr(0, 4), ean_parity_rows[0], data.substr(4, 4));
}

// The UPC-A number a UPC-E symbol stands for (its 11 digits before the
// check digit), undoing the zero suppression of the GS1 General
// Specifications: the last of the digits d1 to d6 after the number system
// says where the manufacturer number ends and the zeros went. Nothing when
// the digits are no such suppression (a suppressed digit would not be 0).
std::optional<std::string> expand_upce(std::string_view data) {
    const std::string_view d = data.substr(1, 6);
    std::string upca{data[0]};
    switch (d[5]) {
    case '0':
    case '1':
    case '2':
        upca += d.substr(0, 2);
        upca += d[5];
        upca += "0000";
        upca += d.substr(2, 3);
        break;
    case '3':
        if (d[2] < '3') return std::nullopt;
        upca += d.substr(0, 3);
        upca += "00000";
        upca += d.substr(3, 2);
        break;
    case '4':
        if (d[3] == '0') return std::nullopt;
        upca += d.substr(0, 4);
        upca += "00000";
        upca += d[4];
        break;
    default:
        if (d[4] == '0') return std::nullopt;
        upca += d.substr(0, 5);
        upca += "0000";
        upca += d[5];
        break;
    }
    return upca;
}

std::optional<std::string> build_upce_modules(std::string_view data) {
    if (!digits_of_length(data, 7) || data[0] > '1') return std::nullopt;
    const std::optional<std::string> upca = expand_upce(data);
    if (!upca) return std::nullopt;
    const auto row = short_form_rows[static_cast<std::size_t>(mod10_check_value(*upca, 3))];
    const bool inverted = data[0] == '1';
    std::string out;
    out.reserve(side_guard.size() + 6 * digit_modules + upce_end_guard.size());
    out += side_guard;
    for (std::size_t i = 0; i < 6; ++i) {
        const bool even = (row[i] == '1') != inverted;
        append_digit(out, even ? ean_set_b : ean_set_a, data[i + 1]);
    }
    out += upce_end_guard;
    return out;
}

encode_result encode_ean(std::string_view data, bool check, int width_class) {
    std::string text(data);
    if (check) append_mod10_check(text, 3);
    std::optional<std::string> modules;
    switch (text.size()) {
    case 13:
        modules = build_ean13_modules(text);
        break;
    case 12:
        modules = build_upca_modules(text);
        break;
    case 8:
        modules = build_ean8_modules(text);
        break;
    case 7:
        modules = build_upce_modules(text);
        break;
    default:
        return refused("EAN/UPC data must be 7, 8, 12 or 13 digits");
    }
    if (text.size() == 7 && digits_of_length(text, 7) && text[0] <= '1' && !expand_upce(text))
        return refused("UPC-E " + text + " is no UPC-A number zero-suppressed: with the last digit " + text.back() +
                       (text.back() == '3'   ? ", the third digit must be 3 to 9"
                        : text.back() == '4' ? ", the fourth digit must not be 0"
                                             : ", the fifth digit must not be 0"));
    if (!modules) return refused("EAN/UPC data must be decimal digits; a 7-digit UPC-E begins with 0 or 1");
    // A symbol whose check digit is wrong is one no till reads (ISO/IEC 15420).
    if (text.size() != 7) {
        const std::string_view given = std::string_view(text).substr(0, text.size() - 1);
        const int expected = mod10_check_value(given, 3);
        if (text.back() - '0' != expected)
            return refused("the check digit of " + std::string(given) + " is " + std::to_string(expected));
    }
    return drawn(std::move(*modules), std::move(text), width_class);
}

}  // namespace barimg
