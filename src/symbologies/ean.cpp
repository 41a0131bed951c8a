#include "symbologies/ean.hpp"

#include <array>

#include "symbologies/check_digits.hpp"
#include "symbologies/elements.hpp"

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

namespace {

// EAN-2 parities ('1' set B) by the add-on's value modulo 4, and EAN-5
// parities by its check value (3 × the odd digits + 9 × the even ones,
// modulo 10): GS1 General Specifications 5.2.3.4, ISO/IEC 15420 annex.
constexpr std::array<std::string_view, 4> ean2_parity_rows = {"00", "01", "10", "11"};
constexpr std::array<std::string_view, 10> ean5_parity_rows = {
    "11000", "10100", "10010", "10001", "01100", "00110", "00011", "01010", "01001", "00101",
};
constexpr std::string_view addon_start = "1011", addon_separator = "01";

// Modules between the main symbol and its add-on. The GS1 General
// Specifications allow 7 to 12 after an EAN-13 and 9 to 12 after a UPC-A
// or UPC-E; 9 is inside both, so every member keeps the same gap.
constexpr int addon_gap = 9;

// Modules the retail layout draws the guard bars longer than the others (ISO/IEC 15420).
constexpr int long_bar_modules = 5;

std::string build_addon_modules(std::string_view digits) {
    std::string_view parity;
    if (digits.size() == 2) {
        parity = ean2_parity_rows[static_cast<std::size_t>((digit_value(digits[0]) * 10 + digit_value(digits[1])) % 4)];
    } else {
        int sum = 0;
        for (std::size_t i = 0; i < digits.size(); ++i) sum += digit_value(digits[i]) * (i % 2 == 0 ? 3 : 9);
        parity = ean5_parity_rows[static_cast<std::size_t>(sum % 10)];
    }
    std::string out(addon_start);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0) out += addon_separator;
        append_digit(out, parity[i] == '1' ? ean_set_b : ean_set_a, digits[i]);
    }
    return out;
}

caption_piece piece(std::string text, long long first, long long end, text_size size = text_size::normal,
                    text_align align = text_align::centre) {
    return {std::move(text), first, end, text_place::below, size, align};
}

// The human-readable layout of ISO/IEC 15420 and GS1 General Specifications
// 5.2.5: guard bars (UPC-A: with its first and last characters) longer,
// the digits under the halves, the leading and trailing digits outside.
text_layout retail_layout(const std::string& text, long long main_modules) {
    const auto digits = [&](std::size_t from, std::size_t count) { return text.substr(from, count); };
    const auto longer = [](std::size_t first, std::size_t end) { return bar_range{first, end, long_bar_modules, false}; };
    text_layout layout;
    switch (text.size()) {
    case 13:
        layout.pieces = {piece(digits(0, 1), 0, 0, text_size::normal, text_align::before), piece(digits(1, 6), 3, 45),
                         piece(digits(7, 6), 50, 92)};
        layout.ranges = {longer(0, 3), longer(45, 50), longer(92, 95)};
        break;
    case 12:
        layout.pieces = {piece(digits(0, 1), 0, 0, text_size::smaller, text_align::before), piece(digits(1, 5), 10, 45),
                         piece(digits(6, 5), 50, 85),
                         piece(digits(11, 1), main_modules, main_modules, text_size::smaller, text_align::after)};
        layout.ranges = {longer(0, 10), longer(45, 50), longer(85, 95)};
        break;
    case 8:
        layout.pieces = {piece(digits(0, 4), 3, 31), piece(digits(4, 4), 36, 64)};
        layout.ranges = {longer(0, 3), longer(31, 36), longer(64, 67)};
        break;
    default: {  // UPC-E: the number system and the check digit outside
        const std::string check(1, static_cast<char>('0' + mod10_check_value(*expand_upce(text), 3)));
        layout.pieces = {piece(digits(0, 1), 0, 0, text_size::smaller, text_align::before), piece(digits(1, 6), 3, 45),
                         piece(check, main_modules, main_modules, text_size::smaller, text_align::after)};
        layout.ranges = {longer(0, 3), longer(45, 51)};
        break;
    }
    }
    return layout;
}

// The main symbol of `text` (already with its check digit when asked for),
// checked as before, with the add-on digits when there are any.
encode_result encode_main_and_addon(std::string text, std::optional<std::string_view> addon, int width_class,
                                    std::string_view headline = {}) {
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
    if (!modules) {
        // Seven digits of number system 0 or 1 fail only as no zero suppression.
        if (text.size() == 7 && digits_of_length(text, 7) && text[0] <= '1')
            return refused("UPC-E " + text + " is no UPC-A number zero-suppressed: with the last digit " + text.back() +
                           (text.back() == '3'   ? ", the third digit must be 3 to 9"
                            : text.back() == '4' ? ", the fourth digit must not be 0"
                                                 : ", the fifth digit must not be 0"));
        return refused("EAN/UPC data must be decimal digits; a 7-digit UPC-E begins with 0 or 1");
    }
    // A symbol whose check digit is wrong is one no till reads (ISO/IEC 15420).
    if (text.size() != 7)
        if (std::string problem = mod10_check_problem(text); !problem.empty()) return refused(std::move(problem));
    if (addon && text.size() == 8) return refused("an EAN-8 takes no add-on");
    if (addon && !((addon->size() == 2 || addon->size() == 5) && all_digits(*addon)))
        return refused("an EAN/UPC add-on after + must be 2 or 5 digits");

    const auto main_modules = static_cast<long long>(modules->size());
    text_layout layout = retail_layout(text, main_modules);
    if (!headline.empty())
        layout.pieces.push_back({std::string(headline), 0, main_modules, text_place::headline});
    std::string caption = std::move(text);
    if (addon) {
        const long long first = main_modules + addon_gap;
        modules->append(addon_gap, '0');
        *modules += build_addon_modules(*addon);
        const auto end = static_cast<long long>(modules->size());
        layout.pieces.push_back({std::string(*addon), first, end, text_place::above_bars});
        // The add-on's bars end where the long guard bars end.
        layout.ranges.push_back({static_cast<std::size_t>(first), static_cast<std::size_t>(end), long_bar_modules, true});
        caption += ' ';
        caption += *addon;
    }
    encode_result result = drawn(std::move(*modules), std::move(caption), width_class);
    result.symbol->layout = std::move(layout);
    return result;
}

struct main_and_addon {
    std::string_view main;
    std::optional<std::string_view> addon;
};

// The data before and after the first '+'.
main_and_addon split_addon(std::string_view data) {
    const std::size_t plus = data.find('+');
    if (plus == std::string_view::npos) return {data, std::nullopt};
    return {data.substr(0, plus), data.substr(plus + 1)};
}

bool is_separator(char c) { return c == '-' || c == ' '; }

// The characters of an ISBN or ISSN without its hyphens and spaces, which
// may stand only between two of its characters; nothing when one does not.
std::optional<std::string> without_separators(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_separator(text[i])) {
            out += text[i];
            continue;
        }
        if (i == 0 || i + 1 == text.size() || is_separator(text[i - 1]) || is_separator(text[i + 1]))
            return std::nullopt;
    }
    return out;
}

// The modulus-11 check character of ISBN-10 (weights 10 to 2, ISO 2108)
// and ISSN (weights 8 to 2, ISO 3297): 0 to 9, or X for 10.
char mod11_check(std::string_view digits) {
    int sum = 0;
    const int top = static_cast<int>(digits.size()) + 1;
    for (std::size_t i = 0; i < digits.size(); ++i) sum += digit_value(digits[i]) * (top - static_cast<int>(i));
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? 'X' : static_cast<char>('0' + check);
}

}  // namespace

encode_result encode_ean(std::string_view data, bool check, int width_class) {
    const auto [main, addon] = split_addon(data);
    std::string text(main);
    if (check) append_mod10_check(text, 3);
    return encode_main_and_addon(std::move(text), addon, width_class);
}

encode_result encode_isbn(std::string_view data, bool, int width_class) {
    const auto [given, addon] = split_addon(data);
    const std::optional<std::string> isbn = without_separators(given);
    const char* form = "an ISBN must be 10 or 13 digits (an ISBN-10 may end in X), hyphens or spaces between them";
    if (!isbn) return refused(form);
    std::string ean, shown(given);
    if (isbn->size() == 13 && all_digits(*isbn)) {
        if (!isbn->starts_with("978") && !isbn->starts_with("979")) return refused("an ISBN-13 begins with 978 or 979");
        // 979-0 is the music number (ISMN, ISO 10957), which shares the prefix but is no ISBN.
        if (isbn->starts_with("9790")) return refused("979-0 begins an ISMN, not an ISBN");
        const int expected = mod10_check_value(std::string_view(*isbn).substr(0, 12), 3);
        if (isbn->back() - '0' != expected)
            return refused("the ISBN check digit of " + isbn->substr(0, 12) + " is " + std::to_string(expected));
        ean = *isbn;
    } else if (isbn->size() == 10 && all_digits(std::string_view(*isbn).substr(0, 9)) &&
               (is_digit(isbn->back()) || to_upper_letter(isbn->back()) == 'X')) {
        const std::string_view body = std::string_view(*isbn).substr(0, 9);
        if (const char expected = mod11_check(body); to_upper_letter(isbn->back()) != expected)
            return refused("the ISBN check digit of " + std::string(body) + " is " + expected);
        // ISBN-10 becomes the ISBN-13 978 + its first nine digits + the EAN check digit.
        ean = "978" + std::string(body);
        append_mod10_check(ean, 3);
        // Shown as that ISBN-13, with the hyphenation as given.
        const std::size_t first_separator = given.find_first_of("- ");
        const std::string prefix = first_separator == std::string_view::npos ? "978" : "978" + std::string(1, given[first_separator]);
        shown = prefix + std::string(given.substr(0, given.size() - 1)) + ean.back();
    } else {
        return refused(form);
    }
    return encode_main_and_addon(std::move(ean), addon, width_class, "ISBN " + shown);
}

encode_result encode_issn(std::string_view data, bool, int width_class) {
    const auto [given, addon] = split_addon(data);
    const std::optional<std::string> issn = without_separators(given);
    const char* form = "an ISSN must be 8 characters (7 digits and a check digit or X), optionally a 2-digit variant";
    if (!issn || (issn->size() != 8 && issn->size() != 10)) return refused(form);
    const std::string_view body = std::string_view(*issn).substr(0, 7), variant = std::string_view(*issn).substr(8);
    const char given_check = to_upper_letter((*issn)[7]);
    if (!all_digits(body) || !all_digits(variant) || !(is_digit(given_check) || given_check == 'X')) return refused(form);
    if (const char expected = mod11_check(body); given_check != expected)
        return refused("the ISSN check digit of " + std::string(body) + " is " + expected);
    // EAN-13 977 + the seven ISSN digits + the variant (00 when none is given) + the EAN check digit.
    std::string ean = "977" + std::string(body) + (variant.empty() ? "00" : std::string(variant));
    append_mod10_check(ean, 3);
    const std::string shown = "ISSN " + std::string(body.substr(0, 4)) + "-" + std::string(body.substr(4)) + given_check;
    return encode_main_and_addon(std::move(ean), addon, width_class, shown);
}

}  // namespace barimg
