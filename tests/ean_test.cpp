// Module strings of the EAN/UPC family and the modulus-10 check digit.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/check_digits.hpp"
#include "symbologies/ean.hpp"

namespace {

using namespace barimg;

// Guards and digit patterns of ISO/IEC 15420, named for the tables below.
const std::string side = "101", centre = "01010", upce_end = "010101";
// In each row a digit takes seven modules. Set A begins with a space and ends with a bar; set C is
// its complement, so A0 0001101 becomes C0 1110010.
const std::string A0 = "0001101", A1 = "0011001", A2 = "0010011", A3 = "0111101", A4 = "0100011",
                  A5 = "0110001", A6 = "0101111", A8 = "0110111", A9 = "0001011";
// Set B is set C read backwards: C0 1110010 gives B0 0100111.
const std::string B0 = "0100111", B1 = "0110011", B3 = "0100001", B4 = "0011101", B5 = "0111001",
                  B6 = "0000101";
const std::string C0 = "1110010", C1 = "1100110", C2 = "1101100", C4 = "1011100", C5 = "1001110",
                  C6 = "1010000", C7 = "1000100", C8 = "1001000", C9 = "1110100";

// The function pointer lets one test body drive all four builders, so they must keep this shared
// signature.
struct module_case {
    const char* name;
    std::optional<std::string> (*build)(std::string_view);
    const char* data;
    std::string expected;
};

// The expected strings are joined during static initialisation, which runs in order of definition
// within a file. The guard and digit constants must therefore stay above this table, or the rows
// would be built from strings not yet constructed.
const module_case module_cases[] = {
    // Leading 4 selects parities A B A A B B for 9 0 1 2 3 4.
    {"ean13_4901234567894", build_ean13_modules, "4901234567894",
     side + A9 + B0 + A1 + A2 + B3 + B4 + centre + C5 + C6 + C7 + C8 + C9 + C4 + side},
    {"ean8_96385074", build_ean8_modules, "96385074",
     side + A9 + A6 + A3 + A8 + centre + C5 + C0 + C7 + C4 + side},
    {"upca_036000291452", build_upca_modules, "036000291452",
     side + A0 + A3 + A6 + A0 + A0 + A0 + centre + C2 + C9 + C1 + C4 + C5 + C2 + side},
    // Number system 0, check digit 5: parities B A A B B A.
    {"upce_ns0_0123456", build_upce_modules, "0123456", side + B1 + A2 + A3 + B4 + B5 + A6 + upce_end},
    // Number system 1 inverts the row of check digit 2: A A B B A B.
    {"upce_ns1_1123456", build_upce_modules, "1123456", side + A1 + A2 + B3 + B4 + A5 + B6 + upce_end},
};

class ean_modules : public testing::TestWithParam<module_case> {};

TEST_P(ean_modules, match_the_worked_symbol) {
    const module_case& c = GetParam();
    // The optional is asserted before it is dereferenced, so a refusal fails this case alone
    // instead of reading an empty optional.
    const auto modules = c.build(c.data);
    ASSERT_TRUE(modules.has_value());
    EXPECT_EQ(*modules, c.expected);
}

INSTANTIATE_TEST_SUITE_P(worked_cases, ean_modules, testing::ValuesIn(module_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A leading 0 selects set A for all six left digits, which is just how UPC-A draws them, so both
// builders must give the same modules.
TEST(ean_modules, upca_is_ean13_after_a_leading_zero) {
    EXPECT_EQ(build_upca_modules("036000291452"), build_ean13_modules("0036000291452"));
}

// 95 is 3+42+5+42+3, 67 is 3+28+5+28+3 and 51 is 3+42+6. The twelve nines also show that the
// builder draws the last digit as given: the check digit of eleven nines would be 3, yet modules
// are still expected.
TEST(ean_modules, lengths_are_95_95_67_51) {
    EXPECT_EQ(build_ean13_modules("0000000000000")->size(), 95u);
    EXPECT_EQ(build_upca_modules("999999999999")->size(), 95u);
    EXPECT_EQ(build_ean8_modules("12345670")->size(), 67u);
    EXPECT_EQ(build_upce_modules("0000000")->size(), 51u);
}

// Same shape as module_case without an expected string, since the one outcome wanted is an empty
// optional.
struct refusal_case {
    const char* name;
    std::optional<std::string> (*build)(std::string_view);
    const char* data;
};

// Covers length on both sides, then bytes that are not digits. ':' comes right after '9' in ASCII,
// so it catches a digit test with a wrong upper bound. UPC-E takes number systems 0 and 1 only, so
// 2 and 9 stand for the rest.
const refusal_case refusals[] = {
    {"ean13_short", build_ean13_modules, "490123456789"},
    {"ean13_letter", build_ean13_modules, "490123456789X"},
    {"ean13_colon", build_ean13_modules, "490123456789:"},
    {"upca_space", build_upca_modules, "03600029145 "},
    {"ean8_long", build_ean8_modules, "963850740"},
    {"ean8_sign", build_ean8_modules, "-9638507"},
    {"upce_number_system_2", build_upce_modules, "2123456"},
    {"upce_number_system_9", build_upce_modules, "9123456"},
    {"upce_letter", build_upce_modules, "012345a"},
};

class ean_refusals : public testing::TestWithParam<refusal_case> {};

TEST_P(ean_refusals, give_no_modules) { EXPECT_FALSE(GetParam().build(GetParam().data).has_value()); }

INSTANTIATE_TEST_SUITE_P(bad_data, ean_refusals, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the last argument scales the margin along with the modules, unlike Code 128, whose margin
// stays at 1.
TEST(ean_encode, scales_the_pixel_unit_and_captions_the_digits) {
    EXPECT_EQ(encode_ean("4901234567894", false, 3).symbol->module_scale, 3);
    EXPECT_EQ(encode_ean("0123456", false, 6).symbol->margin_scale, 6);
    // Six digits are refused without a check digit, but the same length passes below with one,
    // because the length is judged after appending.
    EXPECT_EQ(encode_ean("123456", false, 1).refusal, "EAN/UPC data must be 7, 8, 12 or 13 digits");
    // The check digit is computed for the member the longer data makes.
    const encode_result check = encode_ean("490123456789", true, 1);
    EXPECT_EQ(check.symbol->caption, "4901234567894");
    EXPECT_EQ(check.symbol->modules, build_ean13_modules("4901234567894"));
    // The check is taken over the six digits as typed, not over an expanded number:
    // 5*3+4+3*3+2+1*3+0 = 33, so 7 is appended and the seven digits make a UPC-E.
    EXPECT_EQ(encode_ean("012345", true, 1).symbol->caption, "0123457");
}

// Number sets A, B and C of ISO/IEC 15420 by digit, as zint 2.11 draws them
// (tests/oracle/zint_rows.py).
struct number_set_row {
    // One digit with its seven modules in each set. Unlike the constants above, these rows cover
    // all ten digits.
    int digit;
    const char* a;
    const char* b;
    const char* c;
};

const number_set_row number_set_rows[] = {
    {0, "0001101", "0100111", "1110010"},
    {1, "0011001", "0110011", "1100110"},
    {2, "0010011", "0011011", "1101100"},
    {3, "0111101", "0100001", "1000010"},
    {4, "0100011", "0011101", "1011100"},
    {5, "0110001", "0111001", "1001110"},
    {6, "0101111", "0000101", "1010000"},
    {7, "0111011", "0010001", "1000100"},
    {8, "0110111", "0001001", "1001000"},
    {9, "0001011", "0010111", "1110100"},
};

class ean_number_sets : public testing::TestWithParam<number_set_row> {};

// Repeating one digit twelve times puts it in every place after the leading digit, so one symbol
// shows it in several sets. This relies on the builder not rejecting a last digit that is no valid
// check.
TEST_P(ean_number_sets, draw_the_digit_in_each_set) {
    const number_set_row& row = GetParam();
    const std::string twelve(12, static_cast<char>('0' + row.digit));
    // Leading 0: six digits in set A; the right half always in set C.
    const std::string all_a = *build_ean13_modules(std::string("0").append(twelve));
    // Offset 3 skips the side guard. Offset 50 is 3+42+5, the first digit after the centre guard.
    EXPECT_EQ(all_a.substr(3, 7), row.a);
    EXPECT_EQ(all_a.substr(50, 7), row.c);
    // Leading 1 (parities 001011): the third digit of the left half in set B.
    const std::string third_b = *build_ean13_modules(std::string("1").append(twelve));
    // Two digits of seven modules precede the third, hence 14 past the guard.
    EXPECT_EQ(third_b.substr(3 + 14, 7), row.b);
}

INSTANTIATE_TEST_SUITE_P(iso_15420, ean_number_sets, testing::ValuesIn(number_set_rows),
                         [](const auto& info) { return "digit_" + std::to_string(info.param.digit); });

// The parities of the left half ('1' set B) that carry an EAN-13's leading digit.
struct parity_row {
    // The leading digit has no bars of its own; a reader recovers it from which of the six left
    // digits use set B.
    int first_digit;
    const char* parities;
};

const parity_row parity_rows[] = {
    {0, "000000"},
    {1, "001011"},
    {2, "001101"},
    {3, "001110"},
    {4, "010011"},
    {5, "011001"},
    {6, "011100"},
    {7, "010101"},
    {8, "010110"},
    {9, "011010"},
};

class ean13_parities : public testing::TestWithParam<parity_row> {};

// With all other digits 0, each left place can only hold A0 or B0, so comparing with A0 is enough
// to read the parity back. Anything else counts as '1'; the look of set B itself is tested above.
TEST_P(ean13_parities, carry_the_leading_digit) {
    const parity_row& row = GetParam();
    const std::string modules = *build_ean13_modules(std::to_string(row.first_digit) + std::string(12, '0'));
    std::string parities;
    for (int i = 0; i < 6; ++i) parities += modules.substr(3 + 7 * i, 7) == A0 ? '0' : '1';
    EXPECT_EQ(parities, row.parities);
}

INSTANTIATE_TEST_SUITE_P(iso_15420, ean13_parities, testing::ValuesIn(parity_rows),
                         [](const auto& info) { return "leading_" + std::to_string(info.param.first_digit); });

// UPC-E symbols for both number systems and every check digit, whole, as
// zint 2.11 draws them: they pin the parity table of ISO/IEC 15420.
struct upce_row {
    // data is the number system and six digits, without the check digit. The check never appears
    // as bars: it is carried by the parities.
    const char* data;
    int check;
    const char* modules;
};

// Ten rows for number system 0 and ten for 1, each with checks 0 to 9, so every parity row is used
// once. A string is 51 modules: 3 of guard, 42 of digits, 6 of end guard.
const upce_row upce_rows[] = {
    {"0982597", 0, "101001011100010010011011011000100010110111011010101"},
    {"0286012", 1, "101001101100010010101111010011100110010010011010101"},
    {"0078438", 2, "101010011100100010110111010001101000010110111010101"},
    {"0083592", 3, "101010011100010010111101011000100010110011011010101"},
    {"0404796", 4, "101001110100011010011101001000100010110101111010101"},
    {"0955372", 5, "101001011101100010110001010000100100010010011010101"},
    {"0907483", 6, "101001011100011010111011010001100010010100001010101"},
    {"0907236", 7, "101001011100011010010001001001101000010101111010101"},
    {"0788762", 8, "101001000101101110001001011101101011110011011010101"},
    {"0119803", 9, "101011001100110010001011000100100011010100001010101"},
    {"1848304", 0, "101011011101000110110111010000101001110011101010101"},
    {"1526678", 1, "101011000100100110000101010111100100010001001010101"},
    {"1869589", 2, "101011011101011110010111011100101101110010111010101"},
    {"1935049", 3, "101000101101111010111001010011100111010001011010101"},
    {"1162046", 4, "101001100100001010010011000110100111010000101010101"},
    {"1697251", 5, "101010111100101110010001001001101100010110011010101"},
    {"1255944", 6, "101001001101110010111001001011101000110100011010101"},
    {"1043498", 7, "101000110100111010111101001110100010110001001010101"},
    {"1411771", 8, "101010001101100110011001001000100100010011001010101"},
    {"1075002", 9, "101000110100100010111001000110101001110010011010101"},
};

class upce_symbols : public testing::TestWithParam<upce_row> {};

// The check is first worked out from the expanded number, then the drawing is compared. For
// "0982597" the expansion 09825900007 sums to 80, giving 0. If the first line fails, look at the
// expansion or the sum; if only the second does, look at the parities or digit patterns.
TEST_P(upce_symbols, match_zint) {
    const upce_row& row = GetParam();
    EXPECT_EQ(mod10_check_value(expand_upce(row.data).value(), 3), row.check);
    EXPECT_EQ(build_upce_modules(row.data), row.modules);
}

INSTANTIATE_TEST_SUITE_P(parities, upce_symbols, testing::ValuesIn(upce_rows),
                         [](const auto& info) { return std::string("upce_") + info.param.data; });

// The data before and after its check digit is appended. Having no name field, these cases are
// numbered by GoogleTest.
struct check_case {
    const char* data;
    const char* extended;
};

// Weight 3 on the rightmost digit and every second one before it.
const check_case mod10_cases[] = {
    {"490123456789", "4901234567894"}, {"03600029145", "036000291452"}, {"9638507", "96385074"},
    {"123456", "1234565"},             {"1234567", "12345670"},         {"1234", "12348"},
    {"5", "55"},                       {"40", "406"},                   {"", "0"},
};

class mod10_check : public testing::TestWithParam<check_case> {};

// The function changes its argument and also returns the value, so the test works on a copy and
// checks that both agree. Counting weights from the right makes length matter: "40" gives 0*3+4 =
// 4 and so 6, and empty data gives 0.
TEST_P(mod10_check, appends_one_digit) {
    std::string data = GetParam().data;
    const int value = append_mod10_check(data, 3);
    EXPECT_EQ(data, GetParam().extended);
    EXPECT_EQ(value, data.back() - '0');
}

INSTANTIATE_TEST_SUITE_P(worked_values, mod10_check, testing::ValuesIn(mod10_cases));

// A byte below '0' can make the sum negative, and in C++ the remainder of a negative number is not
// positive. The result must still be brought into 0 to 9, or the appended character would not be a
// digit.
TEST(mod10_check, stays_a_digit_for_any_bytes) {
    for (const char* data : {"!!!!", "\x01\x02", "zzzz", "\xff\x80", "-"}) {
        std::string extended = data;
        append_mod10_check(extended, 3);
        EXPECT_GE(extended.back(), '0') << data;
        EXPECT_LE(extended.back(), '9') << data;
    }
}

// The zero-suppression table of the GS1 General Specifications: where the
// last UPC-E digit puts the zeros of the UPC-A number.
TEST(upce_expansion, undoes_the_zero_suppression) {
    // The results have eleven digits, number system first and no check digit. Last digits 0 to 2
    // become the third digit of the body, 3 and 4 keep three or four digits before the zeros, and
    // 5 to 9 are kept as the final digit.
    const std::pair<const char*, const char*> rows[] = {
        {"0123450", "01200000345"}, {"0123451", "01210000345"}, {"0123452", "01220000345"},
        {"0123453", "01230000045"}, {"0123454", "01234000005"}, {"0123455", "01234500005"},
        {"1123459", "11234500009"},
    };
    // Each number must have a single UPC-E spelling. "0123405" would expand to 01234000005, which
    // already belongs to "0123454", so it has to be refused.
    for (const auto& [upce, upca] : rows) EXPECT_EQ(expand_upce(upce), upca) << upce;
    // A digit that the suppression would have dropped must not be a 0 it could not have dropped.
    for (const char* none : {"0120003", "0123004", "0123405"}) EXPECT_FALSE(expand_upce(none)) << none;
}

}  // namespace
