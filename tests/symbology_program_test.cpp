// Code 39, NW-7, the 2 of 5 codes and Code 128 through the built program:
// the drawn modules, the length limits and the data each refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/driver.hpp"
#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

std::string drawn_row(const args& arguments) {
    const program_run run = run_barimg(arguments);
    EXPECT_EQ(run.exit_status, 0);
    const barimg::image_ptr image = load_image(run.out);
    if (!image) return {};
    return sample_line(image.get(), 0, 0, 1, 0, gdImageSX(image.get()));
}

TEST(drawn_modules, match_the_worked_strings_between_the_margins) {
    const struct {
        const char* name;
        args arguments;
        std::string modules;
    } cases[] = {
        // Start, digit, stop; Industrial 2 of 5 is read by no decoder, so its modules are checked here.
        {"industrial25_1", {"-I25", "1"}, "11011010" "110101010110" "11010110"},
        {"code39_1", {"-C39", "1"}, "1001011011010" "1101001010110" "1001011011010"},
        // Start a, 1 (n n n n w w n), 2 (n n n w n n w), stop b.
        {"nw7_a12b", {"-NW7", "a12b"}, "10110010010" "1010110010" "1010010110" "10010010110"},
        // Start n n n n; bars of 1 (10001) with the spaces of 2 (01001); stop w n n.
        {"itf_12", {"-ITF", "12"}, "1010" "11010010101100" "1101"},
    };
    for (const auto& c : cases) {
        args arguments = c.arguments;
        arguments.push_back("-PNG");
        EXPECT_EQ(drawn_row(arguments), "0" + c.modules + "00") << c.name;
    }
    // Code 128 repeats each module by the width class; the others widen by their rows.
    EXPECT_EQ(drawn_row({"-C128B", "A", "-PNG", "-W", "3"}).size(), (11u * 3 + 2) * 3 + 3);
}

struct length_limit {
    const char* option;
    std::string longest;   // drawn whole at every width class
    std::string too_long;  // one character more, counting the check: refused
};

// 31 characters, check characters included (a Code 128 set C pair is two);
// from -C93 on the data alone, whatever check characters are drawn.
const length_limit length_limits_table[] = {
    {"-NW7", std::string("a").append(29, '/').append("d"), std::string("a").append(30, '1').append("b")},
    {"-C39", std::string(31, 'W'), std::string(32, 'W')},
    {"-C39C", std::string(30, 'W'), std::string(31, 'W')},
    {"-I25", std::string(31, '8'), std::string(32, '8')},
    {"-ITF", std::string(31, '8'), std::string(32, '8')},
    {"-ITFC", std::string(30, '8'), std::string(31, '8')},
    {"-C128A", std::string(31, 'Q'), std::string(32, 'Q')},
    {"-C128AC", std::string(30, 'Q'), std::string(31, 'Q')},
    {"-C128B", std::string(31, 'q'), std::string(3000, 'q')},
    {"-C128BC", std::string(30, 'q'), std::string(31, 'q')},
    {"-C128C", std::string(30, '4'), std::string(32, '4')},
    {"-C128CC", std::string(28, '4'), std::string(30, '4')},
    {"-C93", std::string(31, '~'), std::string(32, '~')},
    {"-C39A", std::string(31, '~'), std::string(32, '~')},
    {"-C39AC", std::string(31, '~'), std::string(32, '~')},
    {"-MSI", std::string(31, '9'), std::string(32, '9')},
    {"-MSI10", std::string(31, '9'), std::string(32, '9')},
    {"-MSI1010", std::string(31, '9'), std::string(32, '9')},
    {"-MSI11", std::string(31, '9'), std::string(32, '9')},
    {"-MSI1110", std::string(31, '9'), std::string(32, '9')},
    {"-C11", std::string(31, '-'), std::string(32, '-')},
    {"-C11N", std::string(31, '-'), std::string(32, '-')},
    {"-PHARMA", "131070", "131071"},
};

class length_limits : public testing::TestWithParam<length_limit> {};

TEST_P(length_limits, draw_the_longest_at_every_width_class_and_refuse_more) {
    const length_limit& c = GetParam();
    for (int width_class = 1; width_class <= 6; ++width_class) {
        const program_run run = run_barimg({c.option, c.longest, "-W", std::to_string(width_class), "-PNG"});
        EXPECT_EQ(run.exit_status, 0) << width_class;
        EXPECT_TRUE(load_image(run.out)) << width_class;
    }
    const program_run run = run_barimg({c.option, c.too_long, "-PNG"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(options, length_limits, testing::ValuesIn(length_limits_table),
                         [](const auto& info) { return std::string(info.param.option).substr(1); });

TEST(empty_data, is_refused_by_every_data_option) {
    // A check variant would otherwise draw a symbol of its check character alone.
    for (const char* option : {"-JAN", "-EAN", "-UPC", "-JANC", "-NW7", "-C39", "-C39C", "-I25", "-ITF", "-ITFC",
                               "-C128A", "-C128AC", "-C128B", "-C128BC", "-C128C", "-C128CC", "-C128", "-GS1",
                               "-C93", "-C39A", "-C39AC", "-MSI", "-MSI10", "-MSI1010", "-MSI11", "-MSI1110", "-C11",
                               "-C11N", "-PHARMA",
                               "-ISBN", "-ISSN", "-ITF14", "-ITF14C"}) {
        const program_run run = run_barimg({option, "", "-PNG"});
        EXPECT_EQ(run.exit_status, 1) << option;
        EXPECT_EQ(run.out, "") << option;
        const std::vector<std::string_view> arguments = {option, "", "-PNG"};
        EXPECT_EQ(barimg::run_arguments(arguments, nullptr).reason, "the data is empty") << option;
    }
}

struct data_case {
    const char* name;
    args arguments;
};

const data_case refused_cases[] = {
    {"nw7_letter_e", {"-NW7", "a1e"}},
    {"nw7_space", {"-NW7", "a 1b"}},
    {"nw7_without_start_stop", {"-NW7", "1234"}},
    {"i25_letter", {"-I25", "12a4"}},
    {"i25_start_stop_letters", {"-I25", "s123e"}},
    {"itf_space", {"-ITF", "1234 "}},
    {"itf_check_letter", {"-ITFC", "12x"}},
    {"c128c_odd", {"-C128C", "123"}},
    {"c128c_letters", {"-C128C", "12ab"}},
    {"c128c_colon_pair", {"-C128C", "98:0"}},  // only an appended check pair may begin with ':'
    {"c128cc_odd", {"-C128CC", "123"}},
    {"c128a_tab", {"-C128A", "tab\there"}},
    {"c128b_utf8", {"-C128B", "caf\xc3\xa9"}},
    {"c128bc_control", {"-C128BC", "\x01"}},
    {"c39_outside_table", {"-C39", "a#b*c"}},  // would be drawn as start/stop characters
    {"c39_utf8", {"-C39", "caf\xc3\xa9"}},
};

class refused_data : public testing::TestWithParam<data_case> {};

TEST_P(refused_data, exits_1_with_no_output) {
    const program_run run = run_barimg(GetParam().arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(cases, refused_data, testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

const data_case accepted_cases[] = {
    {"c128a_lower_case_controls", {"-C128A", "lower"}},  // control characters of set A
    {"c128b_del", {"-C128B", "DEL\x7f"}},
    {"c128cc_check_100_caption", {"-C128CC", "98", "-C", "2"}},  // the caption shows the ':0' check pair
    {"c128bc_check_byte_128_caption", {"-C128BC", "A?", "-C", "1"}},  // the caption shows the raw byte 128
};

class accepted_data : public testing::TestWithParam<data_case> {};

TEST_P(accepted_data, includes_the_quirks_the_encoders_define) {
    args with_png = GetParam().arguments;
    with_png.push_back("-PNG");
    EXPECT_EQ(run_barimg(with_png).exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(cases, accepted_data, testing::ValuesIn(accepted_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
