#include "front/integers.hpp"

#include <charconv>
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

}  // namespace barimg
