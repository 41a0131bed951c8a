// Code 39, NW-7, Interleaved 2 of 5 and the Code 128 check variants, drawn
// at every width class and read back by real decoders.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

struct scan_case {
    const char* name;
    const char* option;
    std::string data;
    std::string decoded;        // what both decoders read, or zbar's reading when zxing differs
    std::string zxing_decoded;  // empty: the same as `decoded`
};

const scan_case cases[] = {
    {"code39", "-C39", "CODE39", "CODE39", ""},
    {"code39_lower_case", "-C39", "abc-123", "ABC-123", ""},
    {"code39_check", "-C39C", "CODE39", "CODE39W", ""},
    {"code39_check_lower", "-C39C", "12345", "12345F", ""},
    // zbar keeps the start and stop letters, ZXing drops them.
    {"nw7", "-NW7", "a40156b", "A40156B", "40156"},
    {"nw7_symbols", "-NW7", "C12-34$5:6/7.8+9D", "C12-34$5:6/7.8+9D", "12-34$5:6/7.8+9"},
    {"itf_even", "-ITF", "12345670", "12345670", ""},
    {"itf_odd_padded", "-ITF", "1234567", "01234567", ""},
    {"itf_check_makes_odd", "-ITFC", "123456", "01234565", ""},
    {"itf_check_makes_even", "-ITFC", "12345", "123457", ""},
    {"code128b", "-C128BC", "Hello, World!", "Hello, World!", ""},
    {"code128b_check_del", "-C128BC", "CodeQ", "CodeQ", ""},
    {"code128b_check_byte_128", "-C128BC", "A?", "A?", ""},
    {"code128b_check_byte_134", "-C128BC", "Codeg", "Codeg", ""},
    {"code128a", "-C128AC", "HELLO WORLD", "HELLO WORLD", ""},
    {"code128a_check_del", "-C128AC", "CODEM", "CODEM", ""},
    {"code128a_check_byte_128", "-C128AC", "CODE$", "CODE$", ""},
    {"code128c", "-C128CC", "123456", "123456", ""},
    {"code128c_check_100", "-C128CC", "98", "98", ""},
    {"code128c_check_101", "-C128CC", "123475", "123475", ""},
    {"code128c_check_102", "-C128CC", "123441", "123441", ""},
};

using scan_param = std::tuple<scan_case, int, decoder>;

class symbology_scan : public testing::TestWithParam<scan_param> {};

TEST_P(symbology_scan, decodes_to_the_data_at_every_width_class) {
    const auto& [c, width_class, reader] = GetParam();
    // zbar misreads some one-pixel modules where wide is only twice narrow
    // (NW-7, and Code 128 at class 1): it reads classes 1 and 2 at two pixels
    // per module, ZXing reads every class at one.
    const bool two_pixels = reader == decoder::zbar && width_class <= 2;
    const program_run run = run_barimg(
        {c.option, c.data, "-PNG", "-W", std::to_string(width_class), "-D", two_pixels ? "2" : "1", "-H", "40"});
    ASSERT_EQ(run.exit_status, 0);
    const std::string& expected = reader == decoder::zxing && !c.zxing_decoded.empty() ? c.zxing_decoded : c.decoded;
    EXPECT_EQ(decode(reader, run.out), expected);
}

INSTANTIATE_TEST_SUITE_P(all, symbology_scan,
                         testing::Combine(testing::ValuesIn(cases), testing::Range(1, 7),
                                          testing::Values(decoder::zbar, decoder::zxing)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_w" +
                                    std::to_string(std::get<1>(info.param)) + "_" +
                                    decoder_name(std::get<2>(info.param));
                         });

TEST(symbology_scan_forms, jpeg_one_bit_and_vertical_symbols_decode) {
    const char* const variants[][2] = {{"-JPG", "-V1"}, {"-PNG1", "-V2"}, {"-JPG", "-C"}};
    for (const auto& v : variants) {
        std::vector<std::string> arguments = {"-C128BC", "barimg 128", v[0], v[1], "-D", "2", "-H", "40"};
        if (std::string(v[1]) == "-C") arguments.push_back("3");
        const program_run run = run_barimg(arguments);
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(decode(decoder::zxing, run.out), "barimg 128") << v[0] << v[1];
        EXPECT_EQ(decode(decoder::zbar, run.out), "barimg 128") << v[0] << v[1];
    }
}

// Every character of every symbology both decoders read, in a few symbols:
// a table row that is wrong but matches its unit test still fails here.
struct charset_case {
    std::string name;
    std::string option;
    std::string data;  // what the decoders read back, too
};

std::vector<charset_case> charset_cases() {
    std::vector<charset_case> cases = {
        {"code39_digits_to_u", "-C39", "0123456789ABCDEFGHIJKLMNOPQRSTU"},
        {"code39_v_to_percent", "-C39", "VWXYZ-. $/+%"},
        {"nw7_every_character", "-NW7", "A0123456789-$:/.+B"},
        {"nw7_start_stop_c_d", "-NW7", "C40156D"},
        {"itf_every_digit", "-ITF", "0123456789"},
    };
    // Code 128 set B: every printable byte; set A: upper case, digits,
    // punctuation and the control characters (lower case letters in set A).
    std::string printable;
    for (int c = 32; c < 127; ++c) printable += static_cast<char>(c);
    for (std::size_t i = 0; i < printable.size(); i += 30)
        cases.push_back({"code128b_from_" + std::to_string(32 + i), "-C128BC", printable.substr(i, 30)});
    const std::string set_a = printable.substr(0, 64);
    for (std::size_t i = 0; i < set_a.size(); i += 30)
        cases.push_back({"code128a_from_" + std::to_string(32 + i), "-C128AC", set_a.substr(i, 30)});
    // Code 128 set C: the 100 digit pairs, 14 to a symbol.
    std::string pairs;
    for (int v = 0; v < 100; ++v) pairs += std::to_string(v / 10) + std::to_string(v % 10);
    for (std::size_t i = 0; i < pairs.size(); i += 28)
        cases.push_back({"code128c_from_" + pairs.substr(i, 2), "-C128CC", pairs.substr(i, 28)});
    return cases;
}

class character_sets : public testing::TestWithParam<std::tuple<charset_case, decoder>> {};

TEST_P(character_sets, are_read_back_whole) {
    const auto& [c, reader] = GetParam();
    const program_run run = run_barimg({c.option, c.data, "-PNG", "-D", "2", "-H", "40"});
    ASSERT_EQ(run.exit_status, 0);
    std::string expected = c.data;
    if (c.option == "-NW7" && reader == decoder::zxing) expected = expected.substr(1, expected.size() - 2);
    EXPECT_EQ(decode(reader, run.out), expected);
}

INSTANTIATE_TEST_SUITE_P(whole, character_sets,
                         testing::Combine(testing::ValuesIn(charset_cases()),
                                          testing::Values(decoder::zbar, decoder::zxing)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + decoder_name(std::get<1>(info.param));
                         });

}  // namespace
