// Code 93, full-ASCII Code 39, MSI, Code 11 and Pharmacode: check
// characters worked by hand from their standards, symbol lengths at every
// width class for the longest data, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "symbologies/code11.hpp"
#include "symbologies/code39_full_ascii.hpp"
#include "symbologies/code93.hpp"
#include "symbologies/msi.hpp"
#include "symbologies/pharmacode.hpp"
#include "symbologies/symbologies.hpp"

namespace {

using namespace barimg;

encode_result encode(symbology id, const std::string& data, bool check = false, int width_class = 1) {
    return symbology_row(id).encode(data, check, width_class);
}

struct caption_case {
    const char* name;
    symbology id;
    bool check;
    std::string data;
    std::string caption;
};

// Each check worked by hand; zint_oracle_test pins the bars.
const caption_case caption_cases[] = {
    // Code 93: C and K are drawn, never shown.
    {"c93_data_only", symbology::code93, false, "TEST93", "TEST93"},
    // Full ASCII: "Code39" is C +O +D +E 3 9, values summing to 198; 198 mod 43 = 26, Q.
    {"c39ac_shift_pairs_count", symbology::code39_full_ascii, true, "Code39", "Code39Q"},
    // 1+2+3+4+5 = 15, F: a capital, since a lower-case letter reads as a shifted one.
    {"c39ac_capital_check", symbology::code39_full_ascii, true, "12345", "12345F"},
    {"c39a_no_check", symbology::code39_full_ascii, false, "a b", "a b"},
    // Luhn: 7·2 → 5, 6, 5·2 → 1, 4, 3·2, 2, 1·2: 26, check 4.
    {"msi10", symbology::msi10, false, "1234567", "12345674"},
    // Then over 12345674: 8, 7, 12 → 3, 5, 8, 3, 4, 1 → 39, check 1.
    {"msi1010", symbology::msi1010, false, "1234567", "123456741"},
    // IBM weights 2 to 7 from the right: 7·2 + 6·3 + 5·4 + 4·5 + 3·6 + 2·7 + 1·2 = 106; 11 - 106 mod 11 = 4.
    {"msi11", symbology::msi11, false, "1234567", "12345674"},
    // 6·2 = 12: 11 - 1 = 10, written as two digits.
    {"msi11_check_10", symbology::msi11, false, "6", "610"},
    {"msi11_check_0", symbology::msi11, false, "0", "00"},
    // Modulus 10 over 610: 0·2, 1, 6·2 → 3: 4, check 6.
    {"msi1110_after_10", symbology::msi1110, false, "6", "6106"},
    {"msi_none", symbology::msi, false, "1234567", "1234567"},
    // C over 5 4 - 3 2 1 weighted 1 to 6: 5 + 8 + 30 + 12 + 10 + 6 = 71, 71 mod 11 = 5.
    {"c11_c_alone_up_to_10", symbology::code11, true, "123-45", "123-455"},
    // Eleven characters: C = 220 mod 11 = 0; K over them and C weighted 1 to 9, again and again: 248 mod 11 = 6.
    {"c11_c_and_k_after_10", symbology::code11, true, "0123456789-", "0123456789-06"},
    // A check value of 10 is '-'.
    {"c11_check_dash", symbology::code11, true, "-", "--"},
    {"c11_none", symbology::code11, false, "123-45", "123-45"},
    {"pharma_number", symbology::pharmacode, false, "0001234", "1234"},
};

class captions : public testing::TestWithParam<caption_case> {};

TEST_P(captions, show_the_data_with_the_check_characters_drawn) {
    const caption_case& c = GetParam();
    const encode_result result = encode(c.id, c.data, c.check);
    ASSERT_TRUE(result.symbol) << result.refusal;
    EXPECT_EQ(result.symbol->caption, c.caption);
}

INSTANTIATE_TEST_SUITE_P(worked, captions, testing::ValuesIn(caption_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(code93_checks, are_the_standards_example) {
    // TEST93: C is +, K is 6 (ANSI/AIM BC5's example symbol TEST93+6).
    const std::vector<int> values = *code93_values("TEST93");
    EXPECT_EQ(code93_check_value(values, 20), 41);
    std::vector<int> with_c = values;
    with_c.push_back(41);
    EXPECT_EQ(code93_check_value(with_c, 15), 6);
    // Lower case and controls take a shift and a letter: (+) A, ($) A, (%) U for NUL.
    EXPECT_EQ(*code93_values(std::string("a\x01", 2) + '\0'), (std::vector<int>{46, 10, 43, 10, 44, 30}));
    EXPECT_EQ(*code93_values("$%/+"), (std::vector<int>{39, 42, 40, 41}));
}

TEST(code39_full_ascii_table, pairs_of_the_standard) {
    const struct {
        char byte;
        const char* characters;
    } rows[] = {{'\0', "%U"}, {'\x1a', "$Z"}, {'\x1b', "%A"}, {'!', "/A"}, {'$', "/D"}, {'+', "/K"}, {'-', "-"},
                {'/', "/O"}, {':', "/Z"}, {';', "%F"}, {'@', "%V"}, {'[', "%K"}, {'\\', "%L"}, {'`', "%W"},
                {'a', "+A"}, {'z', "+Z"}, {'{', "%P"}, {'\x7f', "%T"}, {'Q', "Q"}, {' ', " "}};
    for (const auto& r : rows) EXPECT_EQ(code39_full_ascii(r.byte), r.characters) << static_cast<int>(r.byte);
    EXPECT_EQ(code39_full_ascii('\x80'), "");
}

TEST(pharmacode_bars, sum_to_the_number) {
    EXPECT_EQ(pharmacode_bars(3), "00");
    EXPECT_EQ(pharmacode_bars(4), "01");  // narrow 2^1, wide 2^(0+1)
    EXPECT_EQ(pharmacode_bars(131070), std::string(16, '1'));
    for (int n = pharmacode_min; n <= pharmacode_max; n += 97) {
        const std::string bars = pharmacode_bars(n);
        int sum = 0;
        for (std::size_t i = 0; i < bars.size(); ++i)
            sum += (bars[bars.size() - 1 - i] == '1' ? 2 : 1) << i;
        ASSERT_EQ(sum, n);
    }
}

struct longest_case {
    const char* name;
    symbology id;
    bool check;
    std::string data;
    std::size_t modules[6];  // at width classes 1 to 6
    bool scaled;             // the unit scale is the width class (fixed-width symbol characters)
};

// The longest data each takes, worked by hand from the width rows: none is cut at any class.
const longest_case longest_cases[] = {
    // 31 lower-case letters are 62 symbol characters, then C, K, start, stop (9 modules each) and the termination bar.
    {"c93_31_shifted", symbology::code93, false, std::string(31, 'q'), {595, 595, 595, 595, 595, 595}, true},
    // 62 Code 39 characters, start and stop, of 13, 14, 29, 30, 32, 33 modules; then the check character.
    {"c39a_31_shifted", symbology::code39_full_ascii, false, std::string(31, 'q'),
     {832, 896, 1856, 1920, 2048, 2112}, false},
    {"c39ac_31_shifted", symbology::code39_full_ascii, true, std::string(31, 'q'),
     {845, 910, 1885, 1950, 2080, 2145}, false},
    // Start, 4 bits a digit, stop: 126 bits of a narrow and a wide element, and the stop's narrow bar.
    {"msi_31", symbology::msi, false, std::string(31, '9'), {379, 505, 758, 884, 1010, 1136}, false},
    // The most check digits: modulus 11 of 31 nines is 10, then 0 (a 34-digit symbol, 138 bits).
    {"msi1110_31", symbology::msi1110, false, std::string(31, '9'), {415, 553, 830, 968, 1106, 1244}, false},
    // '-' is 4 narrow and 1 wide, start/stop 3 and 2, each with its gap.
    {"c11n_31", symbology::code11, false, std::string(31, '-'), {233, 266, 501, 534, 600, 569}, false},
    // C is '-' again, K is '4' (3 narrow, 2 wide).
    {"c11_31", symbology::code11, true, std::string(31, '-'), {248, 283, 534, 569, 639, 607}, false},
    // 16 wide bars and 15 spaces: 16·3 + 15·2 narrow widths.
    {"pharma_131070", symbology::pharmacode, false, "131070", {78, 156, 234, 312, 390, 468}, false},
};

TEST(longest_data, is_drawn_whole_at_every_width_class) {
    for (const longest_case& c : longest_cases)
        for (int width_class = 1; width_class <= 6; ++width_class) {
            const encode_result result = encode(c.id, c.data, c.check, width_class);
            ASSERT_TRUE(result.symbol) << c.name << " " << result.refusal;
            const std::string& modules = result.symbol->modules;
            EXPECT_EQ(modules.size(), c.modules[width_class - 1]) << c.name << " " << width_class;
            EXPECT_EQ(result.symbol->module_scale, c.scaled ? width_class : 1) << c.name;
            EXPECT_EQ(modules.front(), '1') << c.name;
        }
    EXPECT_EQ(encode(symbology::msi1110, std::string(31, '9')).symbol->caption, std::string(31, '9') + "100");
    EXPECT_EQ(encode(symbology::code11, std::string(31, '-'), true).symbol->caption, std::string(32, '-') + "4");
}

struct refusal_case {
    const char* name;
    symbology id;
    bool check;
    std::string data;
    const char* reason;
};

const refusal_case refusal_cases[] = {
    {"c93_byte_200", symbology::code93, false, "A\xc8", "Code 93 cannot encode byte 200"},
    {"c93_empty", symbology::code93, false, "", "Code 93 data must be 1 to 31 characters"},
    {"c93_32", symbology::code93, false, std::string(32, 'A'), "Code 93 data must be 1 to 31 characters"},
    {"c39a_byte_128", symbology::code39_full_ascii, false, "\x80", "Code 39 full ASCII cannot encode byte 128"},
    {"c39ac_empty", symbology::code39_full_ascii, true, "", "Code 39 full ASCII data must be 1 to 31 characters"},
    {"c39ac_32", symbology::code39_full_ascii, true, std::string(32, 'a'),
     "Code 39 full ASCII data must be 1 to 31 characters"},
    {"msi_letter", symbology::msi10, false, "12A", "MSI cannot encode 'A': only digits"},
    {"msi_space", symbology::msi, false, "1 2", "MSI cannot encode ' ': only digits"},
    {"msi_empty", symbology::msi11, false, "", "MSI data must be 1 to 31 digits"},
    {"msi_32", symbology::msi1110, false, std::string(32, '1'), "MSI data must be 1 to 31 digits"},
    {"c11_letter", symbology::code11, true, "12-A", "Code 11 cannot encode 'A': only digits and -"},
    {"c11_tab", symbology::code11, false, "1\t2", "Code 11 cannot encode byte 9: only digits and -"},
    {"c11_empty", symbology::code11, true, "", "Code 11 data must be 1 to 31 characters"},
    {"c11_32", symbology::code11, false, std::string(32, '1'), "Code 11 data must be 1 to 31 characters"},
    {"pharma_2", symbology::pharmacode, false, "2", "Pharmacode holds 3 to 131070, not 2"},
    {"pharma_0", symbology::pharmacode, false, "000", "Pharmacode holds 3 to 131070, not 000"},
    {"pharma_131071", symbology::pharmacode, false, "131071", "Pharmacode holds 3 to 131070, not 131071"},
    {"pharma_huge", symbology::pharmacode, false, std::string(40, '9'),
     "Pharmacode holds 3 to 131070, not a number of that many digits"},
    {"pharma_empty", symbology::pharmacode, false, "", "Pharmacode holds 3 to 131070, not an empty number"},
    {"pharma_sign", symbology::pharmacode, false, "-5", "Pharmacode cannot encode '-': only a number 3 to 131070"},
};

class refusals : public testing::TestWithParam<refusal_case> {};

TEST_P(refusals, name_the_character_or_the_value) {
    const refusal_case& c = GetParam();
    const encode_result result = encode(c.id, c.data, c.check);
    EXPECT_FALSE(result.symbol);
    EXPECT_EQ(result.refusal, c.reason);
}

INSTANTIATE_TEST_SUITE_P(cases, refusals, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
