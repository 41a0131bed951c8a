// Automatic Code 128 (-C128) and GS1-128 (-GS1): the fewest symbol
// characters, and the GS1 rules for Application Identifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symbologies/code128.hpp"
#include "symbologies/gs1.hpp"

namespace {

using namespace barimg;

// The encoder takes ints, as the same list can also carry code128_fnc1_symbol. The cast matters
// for Latin-1: where char is signed, '\xe9' would otherwise go in as -23 instead of 233.
std::vector<int> symbols_of(const std::string& data) {
    std::vector<int> symbols;
    for (char c : data) symbols.push_back(static_cast<unsigned char>(c));
    return symbols;
}

// Some rows have several optima, so just the count is pinned: "a1234b" takes 1 + 6 characters all
// in set B, or 1 + 1 + 1 + 2 + 1 + 1 by way of set C, both 7. A literal such as "abc\x01" "def" is
// split because \x takes in every hex digit that follows it.
struct length_case {
    const char* name;
    std::string data;
    std::size_t characters;  // start and data characters, before the check and the stop
    const char* why;
};

// Each optimum argued by hand from ISO/IEC 15417's sets.
const length_case length_cases[] = {
    {"four_digits_in_c", "1234", 3, "start C, 12, 34"},
    {"five_digits", "12345", 5, "start C, 12, 34, CODE B, 5 (or 1 in B, then C)"},
    {"three_digits_stay_in_b", "123", 4, "start B and three digits; C saves nothing"},
    {"two_digits", "00", 2, "start C, 00"},
    {"run_of_eight_in_text", "ab12345678cd", 11, "start B, a, b, CODE C, four pairs, CODE B, c, d"},
    {"run_of_four_between_letters", "a1234b", 7, "all B, or B a, CODE C, 12, 34, CODE B, b: both 7"},
    {"run_of_three_between_letters", "a123b", 6, "all B"},
    {"odd_run_of_five_in_text", "ab12345cd", 10, "B a b 1, CODE C, 23 45, CODE B, c d"},
    {"one_control_among_lower_case", "abc\x01" "def", 9, "start B, abc, SHIFT, SOH, def"},
    {"controls_and_upper_case", "AB\x01\x02" "CD", 7, "all in set A"},
    {"control_first", "\x01", 2, "start A, SOH"},
    {"mixed_case", "aB", 3, "start B, a, B"},
    {"one_latin1_byte", "\xe9", 3, "start B, FNC4, i"},
    {"two_latin1_bytes", "\xe9\xe9", 5, "single FNC4s, or FNC4 twice to latch: both 5"},
    {"three_latin1_bytes", "\xe9\xe9\xe9", 6, "start B, FNC4 FNC4, three bytes"},
    {"latin1_word", "caf\xe9", 6, "start B, c, a, f, FNC4, i"},
    {"latin1_run_in_ascii", "x\xe0\xe1\xe2\xe3y", 10, "start B, x, FNC4 FNC4, four bytes, FNC4, y"},
};

class code128_auto_length : public testing::TestWithParam<length_case> {};

TEST_P(code128_auto_length, is_the_fewest_characters) {
    const auto values = code128_auto_values(symbols_of(GetParam().data));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->size(), GetParam().characters) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(hand_argued, code128_auto_length, testing::ValuesIn(length_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Serves both the -C128 and the -GS1 table. In set B a value is the character code minus 32, so
// "a" (97) is 65, and 0xe9 without its high bit is "i" (105), so 73. In set A a control is its
// code plus 64, so SOH is 65 too. In "1234\xe9\xe9\xe9" the first 100 is CODE B, read in set C,
// and the next two are FNC4, read in set B.
struct values_case {
    const char* name;
    std::string data;  // bytes for -C128; an element string for -GS1
    std::vector<int> values;  // the start character and the data characters, before the check
    const char* why;
};

// Unique optima, so that every value is pinned: argued from the code sets
// and special characters of ISO/IEC 15417 Table 1 (SHIFT 98, CODE C 99,
// CODE B / FNC4 in B 100, CODE A / FNC4 in A 101, FNC1 102).
const values_case values_cases[] = {
    {"digits_then_latched_latin1", "1234\xe9\xe9\xe9", {105, 12, 34, 100, 100, 100, 73, 73, 73},
     "start C, 12 34, CODE B, FNC4 FNC4 latch, i i i: one character less than three single FNC4s"},
    {"latch_holds_across_set_c", "\xe9\xe9\xe9" "123456" "\xe9\xe9\xe9",
     {104, 100, 100, 73, 73, 73, 99, 12, 34, 56, 100, 73, 73, 73},
     "the FNC4 latch outlives CODE C and CODE B: no second latch"},
    {"fnc4_before_shift", "a\x81" "b", {104, 65, 100, 98, 65, 66},
     "0x81 is SOH with its high bit: FNC4, then SHIFT to read SOH in set A"},
    {"controls_in_set_a", "AB\x01\x02" "CD", {103, 33, 34, 65, 66, 35, 36}, "set A holds both"},
    {"one_control_shifted", "abc\x01" "def", {104, 65, 66, 67, 98, 65, 68, 69, 70}, "SHIFT for one character"},
};

class code128_auto_values_table : public testing::TestWithParam<values_case> {};

TEST_P(code128_auto_values_table, are_the_optimum) {
    const auto values = code128_auto_values(symbols_of(GetParam().data));
    ASSERT_TRUE(values);
    // Comparing whole sequences works because each row has one optimum; a new row with a tie, such
    // as two Latin-1 bytes, belongs in length_cases.
    EXPECT_EQ(*values, GetParam().values) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(iso_iec_15417, code128_auto_values_table, testing::ValuesIn(values_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// GS1-128: FNC1 first (GS1 General Specifications 5.4.3), a separating FNC1
// only after a field without a predefined length, set C for digit pairs.
const values_case gs1_values_cases[] = {
    {"all_digits_in_set_c", "(01)09501101530003(17)270101", {105, 102, 1, 9, 50, 11, 1, 53, 0, 3, 17, 27, 1, 1},
     "(01) has a predefined length: no FNC1 after it"},
    {"lower_case_last_field", "(01)09501101530003(10)abc",
     {105, 102, 1, 9, 50, 11, 1, 53, 0, 3, 10, 100, 65, 66, 67}, "CODE B for the batch; nothing after the last field"},
    {"separator_in_set_c", "(01)09501101530003(10)12(21)34",
     {105, 102, 1, 9, 50, 11, 1, 53, 0, 3, 10, 12, 102, 21, 34}, "FNC1 is a set C character too"},
};

class gs1_values_table : public testing::TestWithParam<values_case> {};

// Takes the two steps apart: parse_gs1 drops the parentheses and places the FNC1s, then
// code128_auto_values picks the code sets. In "(10)12(21)34" the separator is the 102 between 12
// and 21, and set C goes on without a switch.
TEST_P(gs1_values_table, are_the_optimum) {
    const gs1_parse parsed = parse_gs1(GetParam().data);
    ASSERT_EQ(parsed.refusal, "");
    // Needs no check for a missing result first, since an empty optional compares unequal to a
    // vector.
    EXPECT_EQ(code128_auto_values(parsed.symbols), GetParam().values) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(gs1_general_specifications, gs1_values_table, testing::ValuesIn(gs1_values_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(code128_auto, caption_is_the_data_and_limits_are_1_to_80_bytes) {
    // All nine characters stay in set B, as three digits are too few to gain from set C, so the
    // module count at the end is 11 x 11 + 13 = 134.
    const encode_result drawn = encode_code128_auto("Hello 128", false, 1);
    ASSERT_TRUE(drawn.symbol);
    EXPECT_EQ(drawn.symbol->caption, "Hello 128");
    // The limit counts bytes of data, not symbol characters: 80 bytes of 0xff pass although they
    // need FNC4 characters on top.
    EXPECT_TRUE(encode_code128_auto(std::string(80, '\xff'), false, 1).symbol);
    EXPECT_EQ(encode_code128_auto(std::string(81, 'a'), false, 1).refusal, "Code 128 data must be 1 to 80 bytes");
    EXPECT_EQ(encode_code128_auto("", false, 1).refusal, "Code 128 data must be 1 to 80 bytes");
    // The check character is always there: start, data, check, stop.
    EXPECT_EQ(drawn.symbol->modules.size(), 11u * (1 + 9 + 1) + 13);
}

TEST(gs1_128, begins_with_fnc1_and_separates_variable_fields) {
    // (10) is variable and not last: FNC1 after it. (01) has a predefined length: none after it.
    const gs1_parse parsed = parse_gs1("(10)AB(01)09501101530003(21)7");
    ASSERT_EQ(parsed.refusal, "");
    std::vector<int> expected = {code128_fnc1_symbol};
    for (char c : std::string("10AB")) expected.push_back(c);
    expected.push_back(code128_fnc1_symbol);
    // One run without a separator: AI 01, its 14 digits, then AI 21. The 7 added next ends the
    // last field, so no FNC1 comes after it.
    for (char c : std::string("010950110153000321")) expected.push_back(c);
    expected.push_back('7');
    EXPECT_EQ(parsed.symbols, expected);
    // (422) is fixed at three digits but has no predefined length: FNC1 follows it.
    const gs1_parse fixed = parse_gs1("(01)09501101530003(422)250(10)A");
    ASSERT_EQ(fixed.refusal, "");
    // Index 23 is the place after the leading FNC1, "01", the GTIN, "422" and "250": 1 + 2 + 14 +
    // 3 + 3 = 23.
    EXPECT_EQ(fixed.symbols[23], code128_fnc1_symbol);
    // The caption keeps the parentheses, though they are not encoded in the bars.
    EXPECT_EQ(encode_gs1_128("(01)09501101530003", false, 1).symbol->caption, "(01)09501101530003");
}

// The reason is the full text of the refusal, so rewording a message, or counting its character
// positions from 0 instead of 1, means changing the rows.
struct gs1_refusal {
    const char* name;
    const char* data;
    const char* reason;
};

// The check digit weighs the digits 3, 1, 3 and so on from the right: 0950110153000 sums to 47,
// and 3 brings it to 50. The 58 in the last row is 16 for (01), 22 for (10), 12 for (21), 6 for
// (30) and 2 separators; the leading FNC1 is not counted.
const gs1_refusal gs1_refusals[] = {
    {"wrong_gtin_check", "(01)09501101530000", "AI (01): the check digit of 0950110153000 is 3"},
    {"wrong_sscc_check", "(00)095011015000000010", "AI (00): the check digit of 09501101500000001 is 3"},
    {"wrong_gln_check", "(414)9501101020910", "AI (414): the check digit of 950110102091 is 7"},
    {"short_gtin", "(01)0950110153000", "AI (01): the data must be 14 characters"},
    {"letters_in_gtin", "(01)0950110153000A", "AI (01): the data must be digits"},
    {"month_13", "(17)251301", "AI (17): the date 251301 is no valid YYMMDD"},
    {"february_30", "(11)250230", "AI (11): the date 250230 is no valid YYMMDD"},
    {"february_29_of_2025", "(15)250229", "AI (15): the date 250229 is no valid YYMMDD"},
    {"batch_too_long", "(10)ABCDEFGHIJKLMNOPQRSTU", "AI (10): the data must be 1 to 20 characters"},
    {"empty_serial", "(21)", "AI (21): the data must be 1 to 20 characters"},
    {"tilde_in_batch", "(10)AB~", "AI (10): the character '~' is not in the GS1 character set"},
    {"space_in_serial", "(21)A B", "AI (21): the character ' ' is not in the GS1 character set"},
    {"unknown_ai", "(7777)1", "AI (7777): no such Application Identifier is known"},
    {"weight_with_six_decimals", "(3106)000123", "AI (3106): no such Application Identifier is known"},
    {"weight_too_short", "(3103)12345", "AI (3103): the data must be 6 characters"},
    {"country_not_numeric", "(421)AB1234", "AI (421): characters 1 to 3 must be digits"},
    {"no_parentheses", "0109501101530003",
     "GS1-128 data must be AIs in parentheses or brackets, each with its data, as (01)09501101530003"},
    {"open_parenthesis", "(01",
     "GS1-128 data: the '(' at character 1 has no ')'; a parenthesis of the data is written \\( or \\)"},
    {"empty", "", "GS1-128 data must be AIs in parentheses or brackets, each with its data, as (01)09501101530003"},
    {"more_than_48", "(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)ABCDEFGHIJ(30)1234",
     "GS1-128 data must be at most 48 characters, AIs and FNC1 separators included; this has 58"},
};

class gs1_refusals_table : public testing::TestWithParam<gs1_refusal> {};

// Goes through encode_gs1_128 instead of parse_gs1, so a fault in the data has to reach the caller
// as the result's refusal.
TEST_P(gs1_refusals_table, name_the_ai_and_the_fault) {
    EXPECT_EQ(encode_gs1_128(GetParam().data, false, 1).refusal, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(gs1_general_specifications, gs1_refusals_table, testing::ValuesIn(gs1_refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(gs1_128, accepts_day_00_and_leap_days) {
    // Day 00 is accepted with a valid month, while month 13 and February 30 are refused above.
    EXPECT_EQ(parse_gs1("(01)09501101530003(17)250100").refusal, "");
    EXPECT_EQ(parse_gs1("(01)09501101530003(11)240229").refusal, "");
    // Counted like the last refusal row, this is 16 + 10 + 9 + 1 + 12 = 48 characters, the most
    // allowed; the 1 is the FNC1 after the variable (3922).
    EXPECT_EQ(parse_gs1("(01)09501101530003(3103)000123(3922)12345(91)internal-1").refusal, "");
    // The weighted sum of the first 17 digits is 56, so the check digit is 4 and the 9 given is
    // refused.
    EXPECT_EQ(parse_gs1("(8018)950110153000000019").refusal, "AI (8018): the check digit of 95011015300000001 is 4");
}

}  // namespace
