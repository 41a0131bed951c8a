// Code 93, full-ASCII Code 39, MSI, Code 11 and Pharmacode modules equal
// zint's (zint --dump) for the same data and check option: every row of
// their tables over a table of cases, then a seeded random corpus.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"
#include "support/zint.hpp"
#include "symbologies/symbologies.hpp"

namespace {

using namespace barimg_test;
using barimg::symbology;

// Every byte as \xNN under --esc, so controls and backslashes reach zint as they are.
std::string zint_escaped(const std::string& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) out += std::string{'\\', 'x', digits[c >> 4], digits[c & 15]};
    return out;
}

// zint's symbol as modules, the light modules after the last bar dropped.
std::string zint_modules(const std::vector<std::string>& options, const std::string& data) {
    std::vector<std::string> arguments = {"--esc"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("-d");
    arguments.push_back(zint_escaped(data));
    return zint_dump_modules(arguments);
}

std::string without_trailing_light(std::string modules) { return modules.substr(0, modules.find_last_of('1') + 1); }

struct variant {
    const char* option;  // barimg's
    symbology id;
    bool check;
    std::vector<std::string> zint;  // zint's symbology and check option
};

const variant c93{"-C93", symbology::code93, false, {"-b", "25"}};
const variant c39a{"-C39A", symbology::code39_full_ascii, false, {"-b", "9"}};
const variant c39ac{"-C39AC", symbology::code39_full_ascii, true, {"-b", "9", "--vers=1"}};
const variant msi{"-MSI", symbology::msi, false, {"-b", "47"}};
const variant msi10{"-MSI10", symbology::msi10, false, {"-b", "47", "--vers=1"}};
const variant msi1010{"-MSI1010", symbology::msi1010, false, {"-b", "47", "--vers=2"}};
const variant msi11{"-MSI11", symbology::msi11, false, {"-b", "47", "--vers=3"}};
const variant msi1110{"-MSI1110", symbology::msi1110, false, {"-b", "47", "--vers=4"}};
const variant c11{"-C11", symbology::code11, true, {}};  // zint's option depends on the length, below
const variant c11n{"-C11N", symbology::code11, false, {"-b", "1", "--vers=2"}};
const variant pharma{"-PHARMA", symbology::pharmacode, false, {"-b", "51"}};

// zint draws K always (--vers=0); USD-8, and barimg, only after 10 characters (C alone is --vers=1).
std::vector<std::string> zint_options(const variant& v, const std::string& data) {
    if (v.id != symbology::code11 || !v.check) return v.zint;
    return data.size() > 10 ? std::vector<std::string>{"-b", "1"} : std::vector<std::string>{"-b", "1", "--vers=1"};
}

std::string ours(const variant& v, const std::string& data) {
    const barimg::encode_result result = barimg::symbology_row(v.id).encode(data, v.check, 1);
    return result.symbol ? without_trailing_light(result.symbol->modules) : "refused: " + result.refusal;
}

std::string printable(const std::string& data) {
    std::string out;
    for (unsigned char c : data) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            out += '<';
            out += std::to_string(c);
            out += '>';
        }
    }
    return out;
}

struct oracle_case {
    std::string name;
    const variant* v;
    std::string data;
};

// The bytes first to last, `per` to a case.
void add_bytes(std::vector<oracle_case>& cases, const std::string& prefix, const variant& v, int first, int last,
               int per) {
    for (int from = first; from <= last; from += per) {
        std::string data;
        for (int c = from; c <= last && c < from + per; ++c) data += static_cast<char>(c);
        cases.push_back({prefix + "_from_" + std::to_string(from), &v, data});
    }
}

std::vector<oracle_case> oracle_cases() {
    std::vector<oracle_case> cases = {
        // Code 93: the 43 data characters; C and K then take many values too.
        {"c93_digits", &c93, "0123456789"},
        {"c93_letters", &c93, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"c93_symbols", &c93, "-. $/+%"},
        {"c93_example", &c93, "TEST93"},
        // C's weights wrap after 20, K's after 15.
        {"c93_long", &c93, "CODE93CODE93CODE93CODE93CODE93X"},
        {"c39a_digits_letters", &c39a, "0123456789ABCDEFGHIJKLMNOPQRSTU"},
        {"c39a_shift_characters", &c39a, "$%/+"},
        {"c39ac_example", &c39ac, "Code39"},
        {"c39ac_no_letter", &c39ac, "12345"},  // a check letter is drawn as the capital
        {"c11_digits", &c11n, "0123456789-"},
        {"c11_c_only", &c11, "123-45"},
        {"c11_ten_c_only", &c11, "0123456789"},
        {"c11_eleven_c_and_k", &c11, "0123456789-"},
        {"c11_check_dash", &c11, "-"},  // C of value 10 is '-'
        {"c11_longest", &c11, std::string(31, '-')},
        {"pharma_3", &pharma, "3"},
        {"pharma_4", &pharma, "4"},
        {"pharma_1234", &pharma, "1234"},
        {"pharma_65535", &pharma, "65535"},
        {"pharma_131069", &pharma, "131069"},
        {"pharma_131070", &pharma, "131070"},
    };
    // Full ASCII: every byte 1 to 127 (the command line holds no NUL), and
    // byte 0 in the corpus below.
    add_bytes(cases, "c93_bytes", c93, 1, 127, 31);
    add_bytes(cases, "c39a_bytes", c39a, 1, 127, 31);
    add_bytes(cases, "c39ac_bytes", c39ac, 1, 127, 31);
    for (const variant* v : {&msi, &msi10, &msi1010, &msi11, &msi1110}) {
        const std::string name = std::string(v->option + 1);
        cases.push_back({name + "_digits", v, "0123456789"});
        cases.push_back({name + "_one", v, "7"});
    }
    // Modulus 11 of 10, written as the digits 10; then modulus 10 over them.
    cases.push_back({"msi11_check_10", &msi11, "6"});
    cases.push_back({"msi1110_check_10", &msi1110, "6"});
    cases.push_back({"msi11_check_0", &msi11, "0"});
    cases.push_back({"msi1110_longest", &msi1110, std::string(31, '9')});
    return cases;
}

class zint_oracle : public testing::TestWithParam<oracle_case> {};

// Through the program: the option draws those modules, one pixel each, with no quiet zone.
TEST_P(zint_oracle, the_option_draws_zints_modules) {
    const oracle_case& c = GetParam();
    const std::string expected = zint_modules(zint_options(*c.v, c.data), c.data);
    ASSERT_FALSE(expected.empty()) << "zint refused " << printable(c.data);
    EXPECT_EQ(ours(*c.v, c.data), expected) << printable(c.data);
    const program_run run = run_barimg({c.v->option, c.data, "-PNG", "-Q", "0", "-H", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const barimg::image_ptr image = load_image(run.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(without_trailing_light(sample_line(image.get(), 0, 0, 1, 0, gdImageSX(image.get()))), expected);
}

INSTANTIATE_TEST_SUITE_P(cases, zint_oracle, testing::ValuesIn(oracle_cases()),
                         [](const auto& info) { return info.param.name; });

// No argument holds a NUL, so byte 0 is compared in process only.
TEST(zint_oracle_nul, is_drawn_as_zint_draws_it) {
    const std::string nul("A\0a", 3);
    for (const variant* v : {&c93, &c39a, &c39ac}) EXPECT_EQ(ours(*v, nul), zint_modules(v->zint, nul)) << v->option;
}

std::string random_text(std::mt19937& random, const std::string& alphabet, std::size_t max_length) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, max_length)(random);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    while (text.size() < length) text += alphabet[pick(random)];
    return text;
}

TEST(zint_oracle_corpus, random_data_gives_zints_modules) {
    std::mt19937 random(20261218);
    std::string ascii;
    for (int c = 0; c < 128; ++c) ascii += static_cast<char>(c);
    const std::string digits = "0123456789";
    int compared = 0;
    for (int round = 0; round < 25; ++round) {
        const struct {
            const variant* v;
            std::string data;
        } draws[] = {
            {&c93, random_text(random, ascii, 31)},
            {&c39a, random_text(random, ascii, 31)},
            {&c39ac, random_text(random, ascii, 31)},
            {&msi, random_text(random, digits, 31)},
            {&msi10, random_text(random, digits, 31)},
            {&msi1010, random_text(random, digits, 31)},
            {&msi11, random_text(random, digits, 31)},
            {&msi1110, random_text(random, digits, 31)},
            {&c11, random_text(random, digits + "-", 31)},
            {&c11n, random_text(random, digits + "-", 31)},
            {&pharma, std::to_string(std::uniform_int_distribution<int>(3, 131070)(random))},
        };
        for (const auto& d : draws) {
            const std::string expected = zint_modules(zint_options(*d.v, d.data), d.data);
            ASSERT_FALSE(expected.empty()) << d.v->option << " zint refused " << printable(d.data);
            EXPECT_EQ(ours(*d.v, d.data), expected) << d.v->option << " " << printable(d.data);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 25 * 11);
}

}  // namespace
