#include "front/integers.hpp"

#include <charconv>
#include <algorithm>
#include <climits>

namespace barimg {
namespace {

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

// The value of the digits at the start of `text`, saturating at `ceiling`,
// and how many bytes they take; 0 digits when `text` starts with none.
struct digit_run {
    long long value;
    std::size_t length;
};
digit_run leading_digits(std::string_view text, long long ceiling) {
    std::size_t length = 0;
    while (length < text.size() && is_digit_byte(text[length])) ++length;
    long long value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + length, value);
    if (read.ec == std::errc::result_out_of_range || value > ceiling) value = ceiling;
    return {value, length};
}

}  // namespace

int read_leading_integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // INT_MIN's magnitude is one more than INT_MAX's.
    const long long magnitude = leading_digits(text.substr(i), negative ? -static_cast<long long>(INT_MIN) : INT_MAX).value;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::optional<long long> read_digits(std::string_view text, long long ceiling) {
    const digit_run run = leading_digits(text, ceiling);
    if (run.length == 0 || run.length != text.size()) return std::nullopt;
    return run.value;
}

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr long long million = 1'000'000;

}  // namespace

std::optional<length> read_length(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    const std::string_view unit_name = text.substr(text.size() - 2);
    const std::string_view number = text.substr(0, text.size() - 2);
    length result{};
    if (lower_ascii(unit_name[0]) == 'm' && lower_ascii(unit_name[1]) == 'm')
        result.measured_in = length::unit::millimetre;
    else if (lower_ascii(unit_name[0]) == 'i' && lower_ascii(unit_name[1]) == 'n')
        result.measured_in = length::unit::inch;
    else
        return std::nullopt;

    // Whole units, saturating at a million: far past every image limit at any resolution.
    const digit_run whole = leading_digits(number, million);
    std::string_view rest = number.substr(whole.length);
    long long fraction = 0;
    if (!rest.empty()) {
        if (rest[0] != '.') return std::nullopt;
        rest.remove_prefix(1);
        if (rest.empty() || rest.size() > 6) return std::nullopt;
        const digit_run digits = leading_digits(rest, million);
        if (digits.length != rest.size()) return std::nullopt;
        fraction = digits.value;
        for (std::size_t i = rest.size(); i < 6; ++i) fraction *= 10;
    } else if (whole.length == 0) {
        return std::nullopt;
    }
    result.millionths = whole.value * million + fraction;
    return result;
}

long long length_in_dots(length value, int dots_per_inch) {
    // An inch is 25.4 mm exactly: dots = millionths x dpi / (10^6 x 25.4) for
    // millimetres. Within the limits above the products stay below 2^63.
    const bool millimetres = value.measured_in == length::unit::millimetre;
    const long long numerator = value.millionths * dots_per_inch * (millimetres ? 10 : 1);
    const long long denominator = million * (millimetres ? 254 : 1);
    const long long dots = (2 * numerator + denominator) / (2 * denominator);
    return value.millionths > 0 ? std::max(dots, 1LL) : 0;
}

}  // namespace barimg
