// Code 93 and full-ASCII Code 39 read back by real decoders at every width
// class, over a random 7-bit corpus, and in every orientation and form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

// ZXingReader 1.4 and zbarimg report full-ASCII Code 39 as the Code 39
// characters drawn; this reads them as ANSI/AIM BC1 defines the pairs.
std::string full_ascii_text(const std::string& code39) {
    std::string out;
    for (std::size_t i = 0; i < code39.size(); ++i) {
        const char shift = code39[i];
        if ((shift != '$' && shift != '%' && shift != '/' && shift != '+') || i + 1 == code39.size()) {
            out += shift;
            continue;
        }
        const char letter = code39[++i];
        const auto from = [&](char first, char base) { return static_cast<char>(letter - first + base); };
        switch (shift) {
        case '$': out += from('A', '\x01'); break;                 // SOH to SUB
        case '+': out += from('A', 'a'); break;                    // the lower-case letters
        case '/': out += letter == 'Z' ? ':' : from('A', '!'); break;  // ! to /, and :
        default:                                                    // '%'
            out += letter <= 'E'   ? from('A', '\x1b')             // ESC to US
                   : letter <= 'J' ? from('F', ';')                // ; to ?
                   : letter <= 'O' ? from('K', '[')                // [ to _
                   : letter <= 'T' ? from('P', '{')                // { to DEL
                   : letter == 'U' ? '\0'
                   : letter == 'V' ? '@'
                   : letter == 'W' ? '`'
                                   : '\x7f';
        }
    }
    return out;
}

// What a decoder's text means: Code 93 readers undo the shifts themselves;
// full-ASCII Code 39 goes through the table, after dropping the check character.
std::string meaning(const std::string& option, const std::string& read) {
    if (option == "-C93") return read;
    if (option == "-C39AC") return read.empty() ? read : full_ascii_text(read.substr(0, read.size() - 1));
    return full_ascii_text(read);
}

struct scan_case {
    const char* name;
    const char* option;
    std::string data;
};

const scan_case scan_cases[] = {
    {"c93", "-C93", "TEST93"},
    {"c93_lower_and_symbols", "-C93", "Code 93: 7-bit {ok}"},
    {"c93_controls", "-C93", "tab\there\x1b\x7f"},
    {"c39a", "-C39A", "barimg 39a"},
    {"c39a_symbols", "-C39A", "$5 + 10% = <ok>"},
    {"c39ac", "-C39AC", "Code39"},
};

class reads_back : public testing::TestWithParam<std::tuple<scan_case, int, decoder>> {};

TEST_P(reads_back, as_the_data_at_every_width_class) {
    const auto& [c, width_class, reader] = GetParam();
    // zbar misreads one-pixel modules where wide is only twice narrow, as for Code 39.
    const bool two_pixels = reader == decoder::zbar && width_class <= 2;
    const program_run run = run_barimg(
        {c.option, c.data, "-PNG", "-W", std::to_string(width_class), "-D", two_pixels ? "2" : "1", "-H", "40"});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(hex(meaning(c.option, decode(reader, run.out))), hex(c.data));
}

INSTANTIATE_TEST_SUITE_P(all, reads_back,
                         testing::Combine(testing::ValuesIn(scan_cases), testing::Range(1, 7),
                                          testing::Values(decoder::zbar, decoder::zxing)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_w" +
                                    std::to_string(std::get<1>(info.param)) + "_" +
                                    decoder_name(std::get<2>(info.param));
                         });

// Any bytes 1 to 127 (no argument holds a NUL), none a line end at the end,
// which the decoders' output would hide; up to the longest data.
std::string random_ascii(std::mt19937& random) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 31)(random);
    std::uniform_int_distribution<int> byte(1, 127);
    std::string data;
    while (data.size() < length) data += static_cast<char>(byte(random));
    while (data.back() == '\n' || data.back() == '\r') data.back() = 'x';
    return data;
}

TEST(full_ascii_corpus, reads_back_byte_for_byte) {
    std::mt19937 random(16388);
    for (int i = 0; i < 30; ++i) {
        const std::string option = i % 3 == 0 ? "-C93" : i % 3 == 1 ? "-C39A" : "-C39AC";
        const std::string data = random_ascii(random);
        const program_run run = run_barimg({option, data, "-PNG", "-D", "2", "-H", "40"});
        ASSERT_EQ(run.exit_status, 0) << hex(data);
        for (decoder reader : {decoder::zbar, decoder::zxing})
            EXPECT_EQ(hex(meaning(option, decode(reader, run.out))), hex(data))
                << option << " " << decoder_name(reader);
    }
}

struct form_case {
    const char* name;
    args options;
    int padding;  // white the test adds around the image before decoding
};

const form_case form_cases[] = {
    {"bottom_up", {"-V1"}, 20},
    {"top_down_caption", {"-V2", "-C", "3"}, 20},
    {"jpeg_caption", {"-JPG", "-C", "2"}, 20},
    {"one_bit_width_3", {"-PNG1", "-W", "3"}, 20},
    // -Q 10: the symbol's own quiet zones, so it scans with no white added.
    {"quiet_zone_10", {"-Q", "10", "-W", "2"}, 0},
};

class forms : public testing::TestWithParam<std::tuple<form_case, const char*>> {};

TEST_P(forms, decode_with_both_readers) {
    const auto& [f, option] = GetParam();
    const std::string data = std::string(option) == "-C93" ? "Code 93" : "Code 39";
    args arguments = {option, data, "-D", "2", "-H", "40"};
    arguments.insert(arguments.end(), f.options.begin(), f.options.end());
    const program_run run = run_barimg(arguments);
    ASSERT_EQ(run.exit_status, 0);
    for (decoder reader : {decoder::zbar, decoder::zxing})
        EXPECT_EQ(meaning(option, decode(reader, run.out, f.padding)), data) << decoder_name(reader);
}

INSTANTIATE_TEST_SUITE_P(all, forms,
                         testing::Combine(testing::ValuesIn(form_cases), testing::Values("-C93", "-C39A", "-C39AC")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::string(std::get<1>(info.param) + 1);
                         });

TEST(cgi_query, answers_a_symbol_that_reads_back) {
    for (const char* option : {"-C93", "-C39A"}) {
        const std::vector<std::string> environment = {"QUERY_STRING=" + std::string(option) +
                                                      "&barimg%3F+yes%21&-PNG&-D&2&-H&40&-C&2"};
        const cgi_answer answer = split_cgi_answer(run_program(BARIMG_CGI_PROGRAM, {}, &environment).out);
        for (decoder reader : {decoder::zbar, decoder::zxing})
            EXPECT_EQ(meaning(option, decode(reader, answer.body)), "barimg? yes!") << option << decoder_name(reader);
    }
}

}  // namespace
