/*
 * Draws Industrial 2 of 5, Interleaved 2 of 5 and ITF-14 from one table of five-element digit
 * codes. Industrial puts a digit's code in the bars alone, with narrow spaces, while Interleaved
 * takes digits in pairs, one in the bars and one in the spaces. The ITF-14 encoder reuses the
 * interleaved builder and adds a fixed length, a check digit test, quiet zones and a frame.
 */
#include "symbologies/two_of_five.hpp"

#include <array>

#include "symbologies/check_digits.hpp"

namespace barimg {
namespace {

// The 2-of-5 digit code: five elements, two of them wide.
constexpr std::array<std::string_view, 10> digit_codes = {
    "00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010",
};

// Guards the hand-typed codes: a row that is not five elements with exactly two wide stops the
// build.
constexpr bool all_codes_are_two_of_five() {
    for (auto code : digit_codes)
        if (!is_element_pattern(code, 5, 2)) return false;
    return true;
}
static_assert(all_codes_are_two_of_five());

static_assert(all_distinct(digit_codes, [](std::string_view code) { return code; }));

// Industrial 2 of 5 digits: the code in the five bars, four narrow spaces.
using industrial_pattern = std::array<char, 9>;
constexpr std::array<industrial_pattern, 10> make_industrial_patterns() {
    std::array<industrial_pattern, 10> patterns{};
    // Even positions are bars and take the code in order, odd ones are spaces. Digit 0, "00110",
    // becomes "000010100".
    for (std::size_t d = 0; d < patterns.size(); ++d)
        for (std::size_t e = 0; e < 9; ++e) patterns[d][e] = e % 2 == 0 ? digit_codes[d][e / 2] : '0';
    return patterns;
}
constexpr auto industrial_patterns = make_industrial_patterns();
// The view does not own its characters, so it must be taken of a pattern that outlives it, as the
// constant table does.
constexpr std::string_view view(const industrial_pattern& p) { return {p.data(), p.size()}; }
static_assert(view(industrial_patterns[0]) == "000010100");
static_assert(view(industrial_patterns[1]) == "100000001");

constexpr std::string_view industrial_start = "10100", industrial_stop = "10001";
constexpr std::string_view itf_start = "0000", itf_stop = "100";

// The columns are narrow, wide and gap; a gap is needed between characters because each pattern
// starts and ends with a bar.
constexpr std::array<element_widths, width_class_count> industrial25_width_rows = {{
    {1, 2, 1}, {2, 4, 2}, {2, 5, 2}, {2, 5, 3}, {3, 5, 3}, {3, 6, 3},
}};

std::optional<std::string_view> digit_code(char c) {
    if (!is_digit(c)) return std::nullopt;
    return digit_codes[static_cast<std::size_t>(c - '0')];
}

}  // namespace

// Besides the digits, 's' and 'e' in either case stand for the start and stop patterns.
std::optional<std::string_view> itf_pattern(char character) {
    const char folded = to_lower_letter(character);
    if (folded == 's') return itf_start;
    if (folded == 'e') return itf_stop;
    return digit_code(character);
}

std::optional<std::string_view> industrial25_pattern(char character) {
    if (!is_digit(character)) return std::nullopt;
    return view(industrial_patterns[static_cast<std::size_t>(character - '0')]);
}

element_widths industrial25_widths(int width_class) { return width_row(industrial25_width_rows, width_class); }

std::optional<std::string> build_industrial25_modules(std::string_view data, int width_class) {
    return expand_characters(industrial_start, data, industrial_stop, industrial25_pattern,
                             industrial25_widths(width_class));
}

encode_result encode_industrial25(std::string_view data, bool, int width_class) {
    if (auto reason = length_refusal(data, "Industrial 2 of 5 data", "digits")) return refused(std::move(*reason));
    std::optional<std::string> modules = build_industrial25_modules(data, width_class);
    if (!modules) return refused("Industrial 2 of 5 data must be decimal digits");
    return drawn(std::move(*modules), std::string(data));
}

// Gives one element string from start to stop, or nothing for a non-digit. "123" is padded to
// "0123"; its first pair, 0 in the bars (00110) and 1 in the spaces (10001), becomes "0100101001".
std::optional<std::string> interleave_itf(std::string_view data) {
    if (!all_digits(data)) return std::nullopt;
    std::string digits;
    // Digits are used up two at a time, so an odd count would leave the last bars without a digit
    // for their spaces.
    if (data.size() % 2 == 1) digits = "0";
    digits += data;

    std::string elements(itf_start);
    elements.reserve(itf_start.size() + digits.size() * 5 + itf_stop.size());
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // Both lookups succeed because all_digits has already passed.
        const std::string_view bars = *digit_code(digits[i]), spaces = *digit_code(digits[i + 1]);
        for (std::size_t e = 0; e < 5; ++e) {
            elements += bars[e];
            elements += spaces[e];
        }
    }
    elements += itf_stop;
    return elements;
}

std::optional<std::string> build_itf_modules(std::string_view data, int width_class) {
    const std::optional<std::string> elements = interleave_itf(data);
    if (!elements) return std::nullopt;
    std::string out;
    expand_elements(*elements, out, width_row(continuous_width_rows, width_class));
    return out;
}

encode_result encode_itf(std::string_view data, bool check, int width_class) {
    std::string text(data);
    if (check) append_mod10_check(text, 3);
    // Measured after the check digit is added, so with `check` only 30 data digits fit.
    if (auto reason = length_refusal(text, "Interleaved 2 of 5 data", "digits")) return refused(std::move(*reason));
    std::optional<std::string> modules = build_itf_modules(text, width_class);
    if (!modules) return refused("Interleaved 2 of 5 data must be decimal digits");
    // The caption shows the digits given: a leading '0' pads only the symbol.
    return drawn(std::move(*modules), std::move(text));
}

// ITF-14 (GS1 General Specifications 5.3.2): a GTIN-14 in Interleaved 2 of
// 5 with quiet zones of at least ten narrow bars and bearer bars, whose
// thickness the settings give in narrow bars.
encode_result encode_itf14(std::string_view data, bool check, int width_class) {
    // Takes 13 digits when `check` asks for the check digit to be worked out, otherwise 14 whose
    // last digit is verified.
    std::string text(data);
    if (check) {
        if (text.size() != 13 || !all_digits(text)) return refused("ITF-14 data must be 13 digits before its check digit");
        append_mod10_check(text, 3);
    }
    if (text.size() != 14 || !all_digits(text)) return refused("ITF-14 data must be 14 digits, the last the check digit");
    // An empty string means that the check digit agrees; otherwise the text is the refusal.
    if (std::string problem = mod10_check_problem(text); !problem.empty()) return refused(std::move(problem));
    const int narrow = width_row(continuous_width_rows, width_class).narrow;
    // Fourteen digits are an even count, so no '0' is padded, and the builder cannot come back
    // empty.
    std::string modules = *build_itf_modules(text, width_class);
    encode_result result = drawn(std::move(modules), std::move(text));
    // Both fields count modules, and a narrow bar is `narrow` modules wide, so ten narrow bars
    // must be scaled by it.
    result.symbol->min_quiet_zone = 10 * narrow;
    result.symbol->frame_unit = narrow;
    return result;
}

}  // namespace barimg
