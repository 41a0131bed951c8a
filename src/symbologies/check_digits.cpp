/*
 * Computes, appends and verifies modulo 10 check digits, with one weighted sum behind all three
 * operations.
 */
#include "symbologies/check_digits.hpp"

namespace barimg {

int mod10_check_value(std::string_view data, int weight) {
    long long sum = 0;
    bool odd = true;  // the rightmost character is position 1
    // Weights alternate from the right, so "123" at weight 3 sums 9 + 2 + 3 = 14 and its check
    // digit is 6.
    for (auto it = data.rbegin(); it != data.rend(); ++it, odd = !odd)
        sum += static_cast<long long>(*it - '0') * (odd ? weight : 1);
    // Non-digit data can make the sum negative; keep the remainder 0 to 9.
    const int remainder = static_cast<int>(((sum % 10) + 10) % 10);
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - remainder) % 10;
}

int append_mod10_check(std::string& data, int weight) {
    const int check = mod10_check_value(data, weight);
    data.push_back(static_cast<char>('0' + check));
    return check;
}

// Needs at least the check digit itself; an empty result means it matches.
std::string mod10_check_problem(std::string_view digits_and_check) {
    const std::string_view body = digits_and_check.substr(0, digits_and_check.size() - 1);
    const int expected = mod10_check_value(body, 3);
    if (digits_and_check.back() - '0' == expected) return {};
    return "the check digit of " + std::string(body) + " is " + std::to_string(expected);
}

}  // namespace barimg
