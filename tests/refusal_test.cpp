// Data that would make a symbol no standard reader accepts is refused: exit
// status 1 and nothing written by barimg, 400 with the reason from
// barimg.cgi; the nearest valid data draws a symbol both readers read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

struct refusal_case {
    const char* name;
    const char* option;
    std::string data;
    std::string query_data;  // the data URL-encoded
    const char* reason;
    const char* nearest;     // valid data one step away
    const char* read_back;   // what both readers read from it
    const char* zxing_read_back = nullptr;  // when ZXing reads otherwise: NW-7 without its start/stop letters
};

const refusal_case cases[] = {
    {"ean13_wrong_check", "-JAN", "4901234567890", "4901234567890", "the check digit of 490123456789 is 4",
     "4901234567894", "4901234567894"},
    {"upca_wrong_check", "-UPC", "036000291450", "036000291450", "the check digit of 03600029145 is 2",
     "036000291452", "036000291452"},
    {"ean8_wrong_check", "-EAN", "96385070", "96385070", "the check digit of 9638507 is 4", "96385074", "96385074"},
    // UPC-E forms that no UPC-A number compresses to.
    {"upce_3_after_low_third_digit", "-UPC", "0751163", "0751163",
     "UPC-E 0751163 is no UPC-A number zero-suppressed: with the last digit 3, the third digit must be 3 to 9",
     "0753163", "07531636"},
    {"upce_4_after_zero_fourth_digit", "-UPC", "0120044", "0120044",
     "UPC-E 0120044 is no UPC-A number zero-suppressed: with the last digit 4, the fourth digit must not be 0",
     "0120144", "01201448"},
    {"upce_5_after_zero_fifth_digit", "-UPC", "0000005", "0000005",
     "UPC-E 0000005 is no UPC-A number zero-suppressed: with the last digit 5, the fifth digit must not be 0",
     "0000015", "00000154"},
    {"code39_hash", "-C39", "A#B", "A%23B", "Code 39 data may hold only 0-9 A-Z a-z - . space $ / + % and \\",
     "A-B", "A-B"},
    {"code39_inner_star", "-C39", "A*B", "A*B", "Code 39 data may hold only 0-9 A-Z a-z - . space $ / + % and \\",
     "A.B", "A.B"},
    {"code128b_user_fnc1", "-C128BC", "A\x86", "A%86", "Code 128 set B data must be bytes 32 to 127", "A~", "A~"},
    {"code128a_user_fnc3", "-C128AC", "A\x80", "A%80", "Code 128 set A data must be bytes 32 to 127", "A_", "A_"},
    // NW-7 is read only between a start and a stop letter, with none inside.
    {"nw7_digits_alone", "-NW7", "12345", "12345",
     "NW-7 data must begin with a start letter and end with a stop letter (a-d)", "a12345b", "A12345B", "12345"},
    {"nw7_start_letter_alone", "-NW7", "a", "a", "NW-7 data must end with a stop letter (a-d) after its start letter",
     "a00a", "A00A", "00"},
    {"nw7_no_start", "-NW7", "40156B", "40156B", "NW-7 data must begin with a start letter (a-d)", "A40156B",
     "A40156B", "40156"},
    {"nw7_letter_inside", "-NW7", "a12b34c", "a12b34c",
     "NW-7 data may hold the start/stop letters a-d only at its two ends", "a1234c", "A1234C", "1234"},
    {"nw7_start_and_stop_alone", "-NW7", "ab", "ab", "NW-7 data must hold a character between its start and stop letters",
     "a11b", "A11B", "11"},
    // GS1-128 element strings a GS1 verifier fails: a linter, a pairing rule, the length with its separators.
    {"gs1_country_000", "-GS1", "(01)09501101530003(422)000", "(01)09501101530003(422)000",
     "AI (422): 000 is no ISO 3166 country code", "(01)09501101530003(422)250", "0109501101530003422250"},
    {"gs1_content_without_count", "-GS1", "(02)09501101530003", "(02)09501101530003", "AI (02) needs AI (37)",
     "(00)095011015000000013(02)09501101530003(37)24", "0009501101500000001302095011015300033724"},
    {"gs1_49_with_separator", "-GS1", "[01]09501101530003[10]ABCDEFGHIJKLMNOPQRST[21]12345678",
     "%5B01%5D09501101530003%5B10%5DABCDEFGHIJKLMNOPQRST%5B21%5D12345678",
     "GS1-128 data must be at most 48 characters, AIs and FNC1 separators included; this has 49",
     "[01]09501101530003[10]ABCDEFGHIJKLMNOPQRST[21]1234567", "010950110153000310ABCDEFGHIJKLMNOPQRST\x1d" "211234567"},
};

class refused_data : public testing::TestWithParam<refusal_case> {};

TEST_P(refused_data, exits_1_writes_nothing_and_says_why_on_the_web) {
    const refusal_case& c = GetParam();
    const program_run run = run_barimg({c.option, c.data, "-PNG"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> environment = {"QUERY_STRING=" + std::string(c.option) + "&" + c.query_data + "&-PNG"};
    const program_run cgi = run_program(BARIMG_CGI_PROGRAM, {}, &environment);
    EXPECT_EQ(cgi.out, cgi_refusal(c.reason));
}

TEST_P(refused_data, nearest_valid_data_scans) {
    const refusal_case& c = GetParam();
    const program_run run = run_barimg({c.option, c.nearest, "-PNG", "-D", "2", "-H", "40"});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(decode(decoder::zxing, run.out), c.zxing_read_back ? c.zxing_read_back : c.read_back);
    EXPECT_EQ(decode(decoder::zbar, run.out), c.read_back);
}

INSTANTIATE_TEST_SUITE_P(unreadable_symbols, refused_data, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
