// GS1-128 validation: the AI table generated from the GS1 Barcode Syntax
// Dictionary, each linter with valid and invalid values, the pairing rules
// over the whole element string, the 48-character limit with its FNC1
// separators, and the two input forms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "symbologies/code128.hpp"
#include "symbologies/gs1.hpp"
#include "symbologies/gs1_linters.hpp"
#include "symbologies/gs1_tables.hpp"

namespace {

using namespace barimg;

// A file that cannot be opened gives an empty string, not an error: inserting its unopened buffer
// adds no characters. The dictionary test relies on this to skip itself when the reference folder
// is absent.
std::string read_source(const std::string& relative) {
    std::ifstream in(std::string(BARIMG_SOURCE_DIR) + "/" + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reference folder the table is generated from, beside the checkout.
const std::string reference = "../shared/reference/gs1/";

// The dictionary's entry lines, read here on their own: the first word is
// the AI or "first-last".
std::vector<std::string> dictionary_ais() {
    std::istringstream lines(read_source(reference + "gs1-syntax-dictionary.txt"));
    std::vector<std::string> ais;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        // Blank lines fail the extraction and lines whose first word starts with # are comments,
        // so both are passed over. From a line such as 01 *? N14,csum,gcppos2 only 01 is kept; a
        // range such as 3950-3955 stays one string for the caller to split.
        if (words >> first && first[0] != '#') ais.push_back(first);
    }
    return ais;
}

// Ties the table to the dictionary from both sides: every entry of the text must be found in the
// table with the same bounds, and the row counts must be equal, so a surplus row shows up as well.
TEST(gs1_table, has_every_entry_and_every_ai_of_the_dictionary) {
    const std::vector<std::string> entries = dictionary_ais();
    if (entries.empty()) GTEST_SKIP() << "no GS1 Barcode Syntax Dictionary in " << BARIMG_SOURCE_DIR << "/" << reference;
    // A fixed count catches a dictionary that was cut short or replaced by another release, which
    // a comparison with the table alone would miss if both had changed together.
    EXPECT_EQ(entries.size(), 224u);
    EXPECT_EQ(gs1_ai_table.size(), entries.size());
    std::size_t ais = 0;
    for (const std::string& entry : entries) {
        const std::size_t dash = entry.find('-');
        const std::string first = entry.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : entry.substr(dash + 1);
        // Both ends count, hence the 1: 3950-3955 gives 3955 - 3950 + 1 = 6 AIs, and a lone 01,
        // whose first and last are equal, gives 1.
        ais += static_cast<std::size_t>(std::stoi(last) - std::stoi(first) + 1);
        // Either end of a range must lead to the row of the whole range. The AIs between the ends
        // are not looked up here; they enter only through the total.
        for (const std::string& ai : {first, last}) {
            const gs1_ai_entry* found = find_gs1_ai(ai);
            ASSERT_NE(found, nullptr) << ai;
            EXPECT_EQ(found->first, first);
            EXPECT_EQ(found->last, last);
        }
    }
    EXPECT_EQ(ais, 541u);
    EXPECT_EQ(gs1_dictionary_ai_count, ais);
    // The release the table names is the one the folder's README names.
    EXPECT_NE(read_source(reference + "README.md").find(gs1_dictionary_release), std::string::npos)
        << gs1_dictionary_release;
}

TEST(gs1_table, rows_read_back_as_the_dictionary_writes_them) {
    // 01  *?  N14,csum,gcppos2  ex=255,37 dlpkey=22,10,21|235  # GTIN
    const gs1_ai_entry* gtin = find_gs1_ai("01");
    ASSERT_NE(gtin, nullptr);
    EXPECT_TRUE(gtin->predefined_length);
    ASSERT_EQ(gs1_components(*gtin).size(), 1u);
    EXPECT_EQ(gtin->components[0].cset, gs1_cset::n);
    EXPECT_EQ(gtin->components[0].min_length, 14);
    EXPECT_EQ(gtin->components[0].max_length, 14);
    EXPECT_EQ(gtin->components[0].linters[0], gs1_linter::csum);
    EXPECT_EQ(gtin->components[0].linters[1], gs1_linter::gcppos2);
    // The lists lose their keyword: ex=255,37 is stored as 255,37, and a row with no req= has an
    // empty list.
    EXPECT_EQ(gtin->ex, "255,37");
    EXPECT_EQ(gtin->req, "");

    // 8008  ?  N6,yymmdd N2,hh [N2],mi [N2],ss  req=01,02,03  # PROD TIME
    const gs1_ai_entry* time = find_gs1_ai("8008");
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(time->predefined_length);
    const auto parts = gs1_components(*time);
    // The square brackets in [N2] become the optional flag, so of the four parts the hour is
    // required and the minutes may be left out. The size is asserted because the lines below index
    // as far as parts[3].
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].linters[0], gs1_linter::yymmdd);
    EXPECT_EQ(parts[1].linters[0], gs1_linter::hh);
    EXPECT_TRUE(parts[2].optional);
    EXPECT_EQ(parts[3].linters[0], gs1_linter::ss);
    EXPECT_FALSE(parts[1].optional);
    EXPECT_EQ(time->req, "01,02,03");

    // 8030  ?  Z..90  req=00,01+21,...  # DIGSIG
    const gs1_ai_entry* signature = find_gs1_ai("8030");
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->components[0].cset, gs1_cset::z);
    EXPECT_EQ(signature->components[0].max_length, 90);
    // Commas separate alternatives and + joins AIs that must be present together: 00 alone
    // satisfies this list, while 01 does so only along with 21.
    EXPECT_EQ(signature->req, "00,01+21,03+21,253,255,8003,8004,8006+21,8010+8011,8017,8018");

    // 8010  ?  Y..30,gcppos1  # CPID; 7040 without '*': N1 X1 X1 X1,importeridx
    EXPECT_EQ(find_gs1_ai("8010")->components[0].cset, gs1_cset::y);
    EXPECT_EQ(gs1_components(*find_gs1_ai("7040")).size(), 4u);
    EXPECT_EQ(find_gs1_ai("7040")->components[3].linters[0], gs1_linter::importeridx);

    // Ranges: 3950-3955, 91-99; and what lies just beyond them.
    EXPECT_NE(find_gs1_ai("3955"), nullptr);
    // One past the end of a range is unknown even though its first three digits match, so a lookup
    // by prefix would fail here.
    EXPECT_EQ(find_gs1_ai("3956"), nullptr);
    EXPECT_EQ(find_gs1_ai("3106"), nullptr);
    // A lookup inside a range returns the range's shared row, whose first is 91 and not the AI
    // asked for.
    EXPECT_EQ(find_gs1_ai("99")->first, "91");
    // The AI must match whole: neither the last digit of 01 alone nor 01 with a letter after it is
    // accepted.
    EXPECT_EQ(find_gs1_ai("1"), nullptr);
    EXPECT_EQ(find_gs1_ai("01a"), nullptr);

    // The code lists of iso-codes and UN/ECE Recommendation 21.
    EXPECT_EQ(iso3166_numeric.size(), 249u);
    // ISO 3166 gives each country both a numeric and an alpha-2 code, so the two sizes agree. A
    // regenerated list that gains or loses a code fails here until the figure is changed too.
    EXPECT_EQ(iso3166_alpha2.size(), 249u);
    EXPECT_EQ(gs1_package_types.size(), 431u);
}

struct lint_case {
    gs1_linter linter;
    const char* value;
    const char* refusal;  // empty: valid
};

// For csum, the digits 0950110153000 weighted 3, 1, 3 and so on from the right add up to 47, and 3
// more reach 50, hence check digit 3. For yyyymmdd, 2100 and 1900 divide by 100 but not by 400, so
// they have no 29 February, while 2000 has one. Changing the IBAN's last digit from 2 to 3 turns
// the remainder by 97 from 1 to 28. In pieceoftotal, 0302 is piece 03 of 02, past the total.
// Character positions in the messages count from 1, so the % of A%2 is at character 2.
const lint_case lint_cases[] = {
    {gs1_linter::csum, "09501101530003", ""},
    {gs1_linter::csum, "09501101530000", "the check digit of 0950110153000 is 3"},
    {gs1_linter::csum, "950110153000000014", ""},
    // The GMN of the GS1 General Specifications' example, and one check character changed.
    {gs1_linter::csumalpha, "1987654Ad4X4bL5ttr2310c2K", ""},
    {gs1_linter::csumalpha, "1987654Ad4X4bL5ttr2310c2L", "the check characters of 1987654Ad4X4bL5ttr2310c are 2K"},
    {gs1_linter::csumalpha, "K", "a GMN needs its two check characters"},
    {gs1_linter::yymmd0, "240229", ""},
    {gs1_linter::yymmd0, "000229", ""},  // 2000 was a leap year
    {gs1_linter::yymmd0, "250229", "the date 250229 is no valid YYMMDD"},
    {gs1_linter::yymmd0, "250100", ""},
    {gs1_linter::yymmd0, "251301", "the date 251301 is no valid YYMMDD"},
    {gs1_linter::yymmd0, "250001", "the date 250001 is no valid YYMMDD"},
    {gs1_linter::yymmd0, "251131", "the date 251131 is no valid YYMMDD"},
    {gs1_linter::yymmdd, "250100", "the date 250100 is no valid YYMMDD (day 00 is not allowed here)"},
    {gs1_linter::yymmdd, "251231", ""},
    {gs1_linter::yyyymmdd, "20240229", ""},
    {gs1_linter::yyyymmdd, "20000229", ""},
    {gs1_linter::yyyymmdd, "21000229", "the date 21000229 is no valid YYYYMMDD"},
    {gs1_linter::yyyymmdd, "19000229", "the date 19000229 is no valid YYYYMMDD"},
    {gs1_linter::yyyymmdd, "20250100", "the date 20250100 is no valid YYYYMMDD (day 00 is not allowed here)"},
    {gs1_linter::yyyymmd0, "20250100", ""},
    {gs1_linter::yyyymmd0, "21000229", "the date 21000229 is no valid YYYYMMDD"},
    {gs1_linter::hh, "23", ""},
    {gs1_linter::hh, "24", "the hour 24 is not 00 to 23"},
    {gs1_linter::mi, "59", ""},
    {gs1_linter::mi, "60", "the minute 60 is not 00 to 59"},
    {gs1_linter::ss, "00", ""},
    {gs1_linter::ss, "60", "the second 60 is not 00 to 59"},
    {gs1_linter::hhmi, "2359", ""},
    {gs1_linter::hhmi, "2400", "the time 2400 is no valid HHMM"},
    {gs1_linter::hhmi, "1260", "the time 1260 is no valid HHMM"},
    {gs1_linter::iso3166, "250", ""},
    {gs1_linter::iso3166, "004", ""},
    {gs1_linter::iso3166, "000", "000 is no ISO 3166 country code"},
    {gs1_linter::iso3166, "999", "999 is no ISO 3166 country code"},
    {gs1_linter::iso3166999, "999", ""},
    {gs1_linter::iso3166999, "894", ""},
    {gs1_linter::iso3166999, "001", "001 is no ISO 3166 country code, nor 999"},
    {gs1_linter::iso3166alpha2, "DE", ""},
    {gs1_linter::iso3166alpha2, "ZZ", "ZZ is no ISO 3166 alpha-2 country code"},
    {gs1_linter::iso3166alpha2, "de", "de is no ISO 3166 alpha-2 country code"},
    {gs1_linter::iso4217, "978", ""},
    {gs1_linter::iso4217, "840", ""},
    {gs1_linter::iso4217, "392", ""},
    {gs1_linter::iso4217, "000", "000 is no ISO 4217 currency code"},
    {gs1_linter::iso4217, "250", "250 is no ISO 4217 currency code"},  // the French franc, withdrawn
    {gs1_linter::iso5218, "0", ""},
    {gs1_linter::iso5218, "9", ""},
    {gs1_linter::iso5218, "3", "3 is no ISO/IEC 5218 code (0, 1, 2 or 9)"},
    // ISO 13616's own examples, and one digit changed.
    {gs1_linter::iban, "GB82WEST12345698765432", ""},
    {gs1_linter::iban, "DE89370400440532013000", ""},
    {gs1_linter::iban, "XK051212012345678906", ""},
    {gs1_linter::iban, "GB82WEST12345698765433", "the check digits of the IBAN GB82WEST12345698765433 are wrong"},
    {gs1_linter::iban, "ZZ82WEST12345698765432", "the IBAN ZZ82WEST12345698765432 does not begin with a country code"},
    {gs1_linter::iban, "GBX2WEST12345698765432", "the IBAN GBX2WEST12345698765432 has no check digits after its country"},
    {gs1_linter::iban, "GB82west12345698765432", "the IBAN GB82west12345698765432 holds more than digits and capitals"},
    {gs1_linter::iban, "GB82", "GB82 is too short for an IBAN"},
    {gs1_linter::pcenc, "ACME%20Co", ""},
    {gs1_linter::pcenc, "100%25", ""},
    {gs1_linter::pcenc, "A%2", "'%' at character 2 does not begin two hexadecimal digits"},
    {gs1_linter::pcenc, "A%G0", "'%' at character 2 does not begin two hexadecimal digits"},
    {gs1_linter::pcenc, "%", "'%' at character 1 does not begin two hexadecimal digits"},
    {gs1_linter::latitude, "1800000000", ""},
    {gs1_linter::latitude, "1800000001", "the latitude 1800000001 exceeds 1800000000"},
    {gs1_linter::longitude, "3600000000", ""},
    {gs1_linter::longitude, "3600000001", "the longitude 3600000001 exceeds 3600000000"},
    {gs1_linter::yesno, "1", ""},
    {gs1_linter::yesno, "2", "2 is neither 0 (no) nor 1 (yes)"},
    {gs1_linter::zero, "0", ""},
    {gs1_linter::zero, "1", "the digit 1 must be 0"},
    {gs1_linter::nonzero, "0001", ""},
    {gs1_linter::nonzero, "0000", "0000 must not be zero"},
    {gs1_linter::nozeroprefix, "0", ""},
    {gs1_linter::nozeroprefix, "10", ""},
    {gs1_linter::nozeroprefix, "01", "the serial 01 must not begin with 0"},
    {gs1_linter::hasnondigit, "12A", ""},
    {gs1_linter::hasnondigit, "123", "123 must hold a character that is no digit"},
    {gs1_linter::hyphen, "-", ""},
    {gs1_linter::hyphen, "+", "'+' must be '-', the sign of a temperature below zero"},
    {gs1_linter::pieceoftotal, "0102", ""},
    {gs1_linter::pieceoftotal, "0202", ""},
    {gs1_linter::pieceoftotal, "0302", "0302 is no piece of a total (piece 1 to the total, total 1 or more)"},
    {gs1_linter::pieceoftotal, "0001", "0001 is no piece of a total (piece 1 to the total, total 1 or more)"},
    {gs1_linter::posinseqslash, "1/3", ""},
    {gs1_linter::posinseqslash, "3/3", ""},
    {gs1_linter::posinseqslash, "4/3", "4/3 is no position in a sequence, as 1/3"},
    {gs1_linter::posinseqslash, "0/3", "0/3 is no position in a sequence, as 1/3"},
    {gs1_linter::posinseqslash, "1-3", "1-3 is no position in a sequence, as 1/3"},
    {gs1_linter::posinseqslash, "/13", "/13 is no position in a sequence, as 1/3"},
    {gs1_linter::winding, "9", ""},
    {gs1_linter::winding, "2", "the winding 2 is not 0, 1 or 9"},
    {gs1_linter::importeridx, "_", ""},
    {gs1_linter::importeridx, "z", ""},
    {gs1_linter::importeridx, "!", "the importer index '!' is no digit, letter, '-' or '_'"},
    {gs1_linter::mediatype, "01", ""},
    {gs1_linter::mediatype, "10", ""},
    {gs1_linter::mediatype, "80", ""},
    {gs1_linter::mediatype, "00", "00 is no AIDC media type (01 to 10, 80 to 99)"},
    {gs1_linter::mediatype, "11", "11 is no AIDC media type (01 to 10, 80 to 99)"},
    {gs1_linter::mediatype, "79", "79 is no AIDC media type (01 to 10, 80 to 99)"},
    {gs1_linter::packagetype, "BX", ""},
    {gs1_linter::packagetype, "1A", ""},
    {gs1_linter::packagetype, "ZZZ", "ZZZ is no UN/ECE Recommendation 21 package type"},
    {gs1_linter::gcppos1, "1234ABC", ""},
    {gs1_linter::gcppos1, "123ABC", "123ABC has no GS1 Company Prefix (four digits or more) from character 1"},
    {gs1_linter::gcppos1, "123", "123 has no GS1 Company Prefix (four digits or more) from character 1"},
    {gs1_linter::gcppos2, "01234", ""},
    {gs1_linter::gcppos2, "A123B", "A123B has no GS1 Company Prefix (four digits or more) from character 2"},
};

class gs1_linters : public testing::TestWithParam<lint_case> {};

// Calls the linter by itself, without an AI or its length rules, so a value needs only the shape
// that the linter reads. The messages therefore lack the AI in front, such as AI (253):, that
// parse_gs1 reports with them.
TEST_P(gs1_linters, accept_and_refuse_by_their_rules) {
    EXPECT_EQ(gs1_lint(GetParam().linter, GetParam().value), GetParam().refusal) << GetParam().value;
}

// Test names may hold only letters, digits and underscores, which values such as A%2 or 1/3 would
// break, so cases are named by index. Inserting a row renumbers the cases after it.
INSTANTIATE_TEST_SUITE_P(values, gs1_linters, testing::ValuesIn(lint_cases),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

// North American coupons (AI 8110): company prefix length digit 1 and
// 0614141, offer 654321, save value 3 500, primary purchase 1 1, code 0,
// family 000; then optional fields.
const std::string coupon = "1" "0614141" "654321" "3500" "11" "0" "000";

struct coupon_case {
    const char* name;
    std::string value;
    const char* refusal;
};

// Length digits decide how much follows. A company prefix has 6 digits plus the digit's value, so
// 1 is followed by the seven digits 0614141 and 0 by 061414, while 9 in the second purchase is
// followed by no prefix at all; save value 3500 is the digit 3 and then 500. In rules_code_4 the
// field's own digit is character 25 and the code 26. letter_in_offer is reported at 9, where the
// offer code begins, not at the letter. family_code_cut keeps 23 characters, leaving two of the
// three family digits from character 22.
const coupon_case coupon_cases[] = {
    {"primary_only", coupon, ""},
    {"most_fields", coupon + "1" "0" "11" "0" "000" "9" + "2" "11" "4" "000" "0" "061414" + "3" "261231" + "5" "0" "123456" +
                        "9" "5" "1" "7" "1", ""},
    {"start_date_and_retailer", coupon + "4" "260101" + "6" "1" "0614141", ""},
    {"prefix_length_digit_7", "7" + coupon.substr(1), "the coupon's company prefix's length digit at character 1 is 7, not one of 0123456"},
    {"save_value_length_0", coupon.substr(0, 14) + "0" + coupon.substr(18),
     "the coupon's save value's length digit at character 15 is 0, not one of 12345"},
    {"family_code_cut", coupon.substr(0, 23), "the coupon's primary purchase family code at character 22 must be 3 digits"},
    {"letter_in_offer", "1" "0614141" "65A321" "3500" "11" "0" "000",
     "the coupon's offer code at character 9 must be 6 digits"},
    {"field_7", coupon + "7", "the coupon's data field at character 25 is 7, not one of 1234569"},
    {"rules_code_4", coupon + "1" "4" "11" "0" "000" "9", "the coupon's additional purchase rules code at character 26 is 4, not one of 0123"},
    {"second_code_5", coupon + "1" "0" "11" "5" "000" "9", "the coupon's second purchase requirement code at character 29 is 5, not one of 012349"},
    {"second_prefix_7", coupon + "1" "0" "11" "0" "000" "7", "the coupon's second purchase company prefix's length digit at character 33 is 7, not one of 0123456 or 9"},
    {"expiry_day_32", coupon + "3" "261232", "the coupon's expiration date at character 26: the date 261232 is no valid YYMMDD"},
    {"retailer_length_8", coupon + "6" "8" "12345678901234", "the coupon's retailer's length digit at character 26 is 8, not one of 1234567"},
    {"save_value_code_3", coupon + "9" "3" "0" "0" "0", "the coupon's save value code at character 26 is 3, not one of 01256"},
    {"applies_to_3", coupon + "9" "0" "3" "0" "0", "the coupon's save value applies to item at character 27 is 3, not one of 012"},
    {"dont_multiply_2", coupon + "9" "0" "0" "0" "2", "the coupon's don't multiply flag at character 29 is 2, not one of 01"},
    // Not settled by the guideline's structure, so not refused.
    {"primary_code_8", coupon.substr(0, 21) + "8" + coupon.substr(22), ""},
    {"expiry_before_start", coupon + "3" "250101" "4" "260101", ""},
    {"fields_out_of_order", coupon + "5" "0" "123456" "3" "261231", ""},
};

class gs1_coupons : public testing::TestWithParam<coupon_case> {};

TEST_P(gs1_coupons, follow_the_north_american_coupon_structure) {
    EXPECT_EQ(gs1_lint(gs1_linter::couponcode, GetParam().value), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(gs1_us, gs1_coupons, testing::ValuesIn(coupon_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the name of the parameterised suite because the cases of that one are
// registered under the prefix gs1_us/.
TEST(gs1_coupons, positive_offer_file_coupons) {
    // Format 0, funder length digit 1 and 0614141, offer 654321, serial length digit 0 and 123456.
    EXPECT_EQ(gs1_lint(gs1_linter::couponposoffer, "0" "10614141" "654321" "0123456"), "");
    // The longest lengths used here: funder digit 6 brings 6 + 6 = 12 digits, and serial digit 9
    // brings 6 + 9 = 15.
    EXPECT_EQ(gs1_lint(gs1_linter::couponposoffer, "1" "6061414100001" "654321" "9123456789012345"), "");
    EXPECT_EQ(gs1_lint(gs1_linter::couponposoffer, "2" "10614141" "654321" "0123456"),
              "the coupon's format at character 1 is 2, not one of 01");
    EXPECT_EQ(gs1_lint(gs1_linter::couponposoffer, "0" "70614141" "654321" "0123456"),
              "the coupon's funder's length digit at character 2 is 7, not one of 0123456");
    // Serial digit 0 promises six digits and five follow. Before them stand the format (1), a
    // length digit (1), the funder (7), the offer (6) and the serial's length digit (1), 16 in
    // all, so the serial begins at character 17.
    EXPECT_EQ(gs1_lint(gs1_linter::couponposoffer, "0" "10614141" "654321" "012345"),
              "the coupon's serial number at character 17 must be 6 digits");
    // Six serial digits from character 17 end at 22, so a seventh is refused at 23 rather than
    // ignored.
    EXPECT_EQ(gs1_lint(gs1_linter::couponposoffer, "0" "10614141" "654321" "01234561"),
              "the coupon holds more after its serial number, from character 23");
}

struct element_case {
    const char* name;
    const char* data;
    const char* refusal;  // empty: valid
};

// Exclusions and needs both depend on which AIs are present. Repeating an AI with equal data
// passes, as same_weight_twice shows, while different data is refused. In a need, alternatives are
// joined by "or" and AIs needed together by "with": (02) is satisfied once (37) is there, but (37)
// then asks for (00) beside (02), so leaving out either the count or the SSCC is refused. A
// pattern such as 31nn is met by 3103, which lets the price 3920 through.
const element_case pairing_cases[] = {
    {"gtin_with_content", "(01)09501101530003(02)09501101530003", "AI (01) and AI (02) may not appear together"},
    {"serial_with_tpx", "(01)09501101530003(21)A1(235)B2", "AI (21) and AI (235) may not appear together"},
    {"gtin_with_count", "(01)09501101530003(37)12", "AI (01) and AI (37) may not appear together"},
    {"two_net_weights", "(01)09501101530003(3100)000100(3101)000200", "AI (3100) and AI (3101) may not appear together"},
    {"kg_and_lb", "(01)09501101530003(3100)000100(3200)000200", ""},
    {"same_weight_twice", "(01)09501101530003(3100)000100(3100)000100", ""},
    {"batch_twice", "(01)09501101530003(10)ABC(10)ABD", "AI (10) is given twice with different data, ABC and ABD"},
    {"content_alone", "(02)09501101530003", "AI (02) needs AI (37)"},
    {"content_with_count", "(00)095011015000000013(02)09501101530003(37)12", ""},
    {"count_without_sscc", "(02)09501101530003(37)12", "AI (37) needs AI (00) with (02) or (00) with (8026)"},
    {"batch_alone", "(10)ABC", "AI (10) needs AI (01), (02), (03), (8006) or (8026)"},
    {"secondary_serial_without_serial", "(01)09501101530003(250)X",
     "AI (250) needs AI (01) with (21), (03) with (21) or (8006) with (21)"},
    {"secondary_serial", "(01)09501101530003(21)A1(250)X", ""},
    {"price_without_count", "(01)09501101530003(3920)123",
     "AI (3920) needs AI (01) with (30), (01) with (31nn), (01) with (32nn), (01) with (35nn) or (01) with (36nn)"},
    {"price_with_weight", "(01)09501101530003(3103)000500(3920)123", ""},
    {"pay_to_alone", "(415)9501101530003", "AI (415) needs AI (8020)"},
    {"pay_to_with_reference", "(415)9501101530003(8020)ABC", ""},
    {"amount_with_gcn", "(255)9501101530003(3900)100", ""},
    {"gcn_with_gtin", "(01)09501101530003(255)9501101530003", "AI (01) and AI (255) may not appear together"},
    {"address_line_2_alone", "(00)095011015000000013(4303)ROAD", "AI (4303) needs AI (4302)"},
    {"birth_date_and_time", "(8018)950110153000000014(7250)20000229(7251)200002291200",
     "AI (7250) and AI (7251) may not appear together"},
    {"imei2_needs_all_three", "(01)09501101530003(21)A(8041)123456789012345",
     "AI (8041) needs AI (01) with (21) and (8040)"},
};

// gs1_pairing and gs1_elements take the same parameter type but stay separate classes, so that
// each table is instantiated only for its own test.
class gs1_pairing : public testing::TestWithParam<element_case> {};

// Runs the full parse, so the data of each row has to pass the component checks too; otherwise
// another message could come back in place of the pairing result.
TEST_P(gs1_pairing, holds_over_the_whole_element_string) {
    EXPECT_EQ(parse_gs1(GetParam().data).refusal, GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(dictionary, gs1_pairing, testing::ValuesIn(pairing_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field's allowed lengths follow from its components. 8008 is N6, N2 and two optional N2, so 8,
// 10 or 12 characters pass and the nine of time_with_a_lone_digit do not; 423 takes up to five
// countries of three digits, so 2502 fails on length and 250000 on its second country, 000. Two
// backslashes in the C++ text are one in the string, so the parser sees a single one before each
// escaped parenthesis. In unescaped_parenthesis 4 + 14 + 4 + 1 = 23 characters come first, which
// puts the stray parenthesis at 24.
const element_case element_cases[] = {
    // The 48 data characters count the FNC1 after (10): 16 + 22 + 1 + 9 = 48.
    {"48_with_a_separator", "(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)1234567", ""},
    {"49_with_a_separator", "(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST(21)12345678",
     "GS1-128 data must be at most 48 characters, AIs and FNC1 separators included; this has 49"},
    {"48_as_the_last_field", "(01)09501101530003(21)1234567(10)ABCDEFGHIJKLMNOPQRST", ""},
    // Lengths and the 82-character set: a batch of 20 and of 21, a date of 5 and 7 digits, '%' in data.
    {"batch_at_its_maximum", "(01)09501101530003(10)ABCDEFGHIJKLMNOPQRST", ""},
    {"batch_past_its_maximum", "(01)09501101530003(10)ABCDEFGHIJKLMNOPQRSTU", "AI (10): the data must be 1 to 20 characters"},
    {"date_of_five_digits", "(01)09501101530003(17)25011", "AI (17): the data must be 6 characters"},
    {"date_of_seven_digits", "(01)09501101530003(17)2501011", "AI (17): the data must be 6 characters"},
    {"percent_in_the_82_set", "(01)09501101530003(10)50%OFF", ""},
    // Components: the country of 421, the optional countries of 423, the optional minutes of 8008.
    {"country_not_numeric", "(421)AB1234", "AI (421): characters 1 to 3 must be digits"},
    {"country_000", "(01)09501101530003(422)000", "AI (422): 000 is no ISO 3166 country code"},
    {"two_countries", "(01)09501101530003(423)250276", ""},
    {"one_and_a_bit_countries", "(01)09501101530003(423)2502", "AI (423): the data must be 3, 6, 9, 12 or 15 characters"},
    {"second_country_unknown", "(01)09501101530003(423)250000", "AI (423): 000 is no ISO 3166 country code"},
    {"time_with_hour", "(01)09501101530003(8008)26123123", ""},
    {"time_with_minutes_and_seconds", "(01)09501101530003(8008)261231235959", ""},
    {"time_with_hour_24", "(01)09501101530003(8008)26123124", "AI (8008): the hour 24 is not 00 to 23"},
    {"time_with_a_lone_digit", "(01)09501101530003(8008)261231231", "AI (8008): the data must be 8, 10 or 12 characters"},
    {"gdti_with_serial", "(253)9501101530003ABC-1", ""},
    {"gdti_check", "(253)9501101530004ABC", "AI (253): the check digit of 950110153000 is 3"},
    {"grai_zero", "(8003)19501101530003", "AI (8003): the digit 1 must be 0"},
    {"cpid_set_39", "(8010)9501ABC#-/", ""},
    {"cpid_lower_case", "(8010)9501abc", "AI (8010): the character 'a' is not in GS1 character set 39 (digits, capitals, # - /)"},
    {"signature_base64url", "(00)095011015000000013(8030)Ab-_9==", ""},
    {"signature_plus", "(00)095011015000000013(8030)Ab+", "AI (8030): the character '+' is not in GS1 character set 64 (base64url)"},
    {"temperature_below_zero", "(00)095011015000000013(4331)000250-", ""},
    {"temperature_plus", "(00)095011015000000013(4331)000250+", "AI (4331): '+' must be '-', the sign of a temperature below zero"},
    {"iban", "(415)9501101530003(8020)A1(8007)NO9386011117947", ""},
    {"ship_to_country", "(00)095011015000000013(4307)XX", "AI (4307): XX is no ISO 3166 alpha-2 country code"},
    {"unknown_ai", "(01)09501101530003(4334)1", "AI (4334): no such Application Identifier is known"},
    {"ai_of_one_digit", "(1)1", "AI (1): no such Application Identifier is known"},
    // The input forms.
    {"brackets", "[01]09501101530003[17]270101[10]A(1", ""},
    {"escaped_parenthesis", "(01)09501101530003(10)A\\(1\\)", ""},
    {"unescaped_parenthesis", "(01)09501101530003(10)A(1",
     "GS1-128 data: the '(' at character 24 has no ')'; a parenthesis of the data is written \\( or \\)"},
    {"unescaped_parentheses", "(01)09501101530003(10)A(B)C",
     "GS1-128 data: (B) is no Application Identifier; a parenthesis of the data is written \\( or \\)"},
    {"letters_in_brackets", "[01]09501101530003[1O]A", "GS1-128 data: [1O] is no Application Identifier"},
    {"backslash_in_data", "(01)09501101530003(10)A\\\\1", "AI (10): the character '\\' is not in the GS1 character set"},
    {"bracket_not_closed", "[01]09501101530003[17", "GS1-128 data: the '[' at character 19 has no ']'"},
    {"parenthesis_not_closed", "(01",
     "GS1-128 data: the '(' at character 1 has no ')'; a parenthesis of the data is written \\( or \\)"},
    {"no_ai", "0109501101530003",
     "GS1-128 data must be AIs in parentheses or brackets, each with its data, as (01)09501101530003"},
};

class gs1_elements : public testing::TestWithParam<element_case> {};

TEST_P(gs1_elements, are_checked_component_by_component) {
    EXPECT_EQ(parse_gs1(GetParam().data).refusal, GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(dictionary, gs1_elements, testing::ValuesIn(element_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes an expected symbol sequence as text, with | for FNC1 and other characters as their codes.
// Data that itself holds | cannot be expressed this way.
std::vector<int> symbols_of(std::string_view text) {
    std::vector<int> symbols;
    // The cast goes through unsigned char because plain char may be signed, and a byte above 127
    // would then turn into a negative symbol.
    for (char c : text) symbols.push_back(c == '|' ? code128_fnc1_symbol : static_cast<unsigned char>(c));
    return symbols;
}

TEST(gs1_input_forms, brackets_and_escapes_give_the_same_symbol_and_caption) {
    // The backslashes make (1) and (21) part of the batch, so there are two AIs here, 01 and 10,
    // and the data of 10 is A(1)(21)X. Without the backslash before (21), X would become a serial
    // number. The closing parenthesis after 21 is accepted without one.
    const gs1_parse parenthesised = parse_gs1("(01)09501101530003(10)A\\(1\\)\\(21)X");
    // With square brackets around the AIs, parentheses are ordinary data, so (21) starts no field
    // and nothing is escaped.
    const gs1_parse bracketed = parse_gs1("[01]09501101530003[10]A(1)(21)X");
    ASSERT_EQ(parenthesised.refusal, "");
    ASSERT_EQ(bracketed.refusal, "");
    // FNC1 first; none after the predefined (01), none after the last field.
    EXPECT_EQ(parenthesised.symbols, symbols_of("|010950110153000310A(1)(21)X"));
    EXPECT_EQ(bracketed.symbols, parenthesised.symbols);
    // The caption shows AIs in parentheses whichever form was typed, and the data without its
    // backslashes. Parsing it again would not give the same result, since (1) and (21) would now
    // read as AIs.
    EXPECT_EQ(bracketed.caption, "(01)09501101530003(10)A(1)(21)X");
    EXPECT_EQ(parenthesised.caption, bracketed.caption);
    // (422) has a fixed length but no predefined one: FNC1 follows it.
    EXPECT_EQ(parse_gs1("[01]09501101530003[422]250[10]A").symbols, symbols_of("|0109501101530003422250|10A"));
    // Goes through the encoder as well: the caption on the finished symbol has parentheses even
    // though brackets were typed.
    EXPECT_EQ(encode_gs1_128("[01]09501101530003", false, 1).symbol->caption, "(01)09501101530003");
}

}  // namespace
