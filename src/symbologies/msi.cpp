/*
 * Turns decimal digits into MSI bars, adding the check digits that the chosen kind calls for. The
 * public encoders differ only in that kind and share encode_msi_checked, which refuses bad data
 * first, then appends the check digits and draws the longer text. That order matters, because the
 * check sums subtract '0' from a character without testing it. The pattern table is held to the
 * bits of the digits at compile time.
 */
#include "symbologies/msi.hpp"

#include <array>

#include "symbologies/elements.hpp"

namespace barimg {
namespace {

// MSI Plessey (MSI Data Corporation's code): a digit is its four bits,
// most significant first, each bit a bar and a space: 1 a wide bar and a
// narrow space, 0 a narrow bar and a wide space. Start is a single 1 bit,
// stop a 0 bit and a narrow bar.
constexpr std::array<std::string_view, 10> digit_patterns = {
    "01010101", "01010110", "01011001", "01011010", "01100101",
    "01100110", "01101001", "01101010", "10010101", "10010110",
};
constexpr std::string_view start = "10", stop = "010";

constexpr bool patterns_are_the_bits_of_the_digits() {
    for (std::size_t d = 0; d < digit_patterns.size(); ++d)
        for (std::size_t bit = 0; bit < 4; ++bit) {
            const bool one = (d >> (3 - bit)) & 1;
            // Digit 5 is 0101, so its pairs must be 01, 10, 01, 10, which is the row "01100110".
            if (digit_patterns[d].substr(2 * bit, 2) != (one ? "10" : "01")) return false;
        }
    return true;
}
static_assert(patterns_are_the_bits_of_the_digits());

std::optional<std::string_view> digit_pattern(char c) {
    if (!is_digit(c)) return std::nullopt;
    return digit_patterns[static_cast<std::size_t>(c - '0')];
}

// Luhn: from the right, every other digit doubled (the last among them),
// the digits of the products summed.
char mod10_digit(std::string_view digits) {
    int sum = 0;
    bool doubled = true;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d, doubled = !doubled) {
        const int value = (*d - '0') * (doubled ? 2 : 1);
        // A product is at most 18, so tens plus units is its digit sum. For 1234567, from the
        // right, 5 + 6 + 1 + 4 + 6 + 2 + 2 = 26, and the check digit is 4.
        sum += value / 10 + value % 10;
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten, so the result
    // stays one character.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// A string, since the value can take two characters: "6" sums to 12, which leaves 1, and 11 - 1
// gives "10". For 1234567 the sum is 106, which leaves 7 and gives "4".
std::string mod11_digits(std::string_view digits) {
    int sum = 0, weight = 2;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
        sum += (*d - '0') * weight;
        weight = weight == 7 ? 2 : weight + 1;
    }
    return std::to_string((11 - sum % 11) % 11);
}

encode_result encode_msi_checked(std::string_view data, int width_class, msi_check kind) {
    if (auto reason = length_refusal(data, "MSI data", "digits")) return refused(std::move(*reason));
    for (char c : data)
        if (!is_digit(c)) return refused("MSI cannot encode " + character_name(c) + ": only digits");
    std::string text = std::string(data) + msi_check_digits(data, kind);
    std::optional<std::string> modules = build_msi_modules(text, width_class);
    // Needs no test for an empty result: data passed the digit check and the check digits are
    // digits too.
    return drawn(std::move(*modules), std::move(text));
}

}  // namespace

std::string msi_check_digits(std::string_view digits, msi_check kind) {
    switch (kind) {
    case msi_check::none:
        return {};
    case msi_check::mod10:
        return {mod10_digit(digits)};
    case msi_check::mod10_10: {
        const char first = mod10_digit(digits);
        // The second digit also covers the first: 1234567 gives 4, then 12345674 gives 1, so "41".
        return {first, mod10_digit(std::string(digits) + first)};
    }
    case msi_check::mod11:
        return mod11_digits(digits);
    case msi_check::mod11_10: {
        const std::string first = mod11_digits(digits);
        // When first is "10", both of its characters enter the modulus 10 sum.
        return first + mod10_digit(std::string(digits) + first);
    }
    }
    return {};
}

std::optional<std::string> build_msi_modules(std::string_view digits, int width_class) {
    return expand_characters(start, digits, stop, digit_pattern, width_row(continuous_width_rows, width_class));
}

encode_result encode_msi(std::string_view data, bool, int width_class) {
    return encode_msi_checked(data, width_class, msi_check::none);
}
encode_result encode_msi10(std::string_view data, bool, int width_class) {
    return encode_msi_checked(data, width_class, msi_check::mod10);
}
encode_result encode_msi1010(std::string_view data, bool, int width_class) {
    return encode_msi_checked(data, width_class, msi_check::mod10_10);
}
encode_result encode_msi11(std::string_view data, bool, int width_class) {
    return encode_msi_checked(data, width_class, msi_check::mod11);
}
encode_result encode_msi1110(std::string_view data, bool, int width_class) {
    return encode_msi_checked(data, width_class, msi_check::mod11_10);
}

}  // namespace barimg
