// Code 93, full-ASCII Code 39, MSI, Code 11 and Pharmacode through the
// built programs: refusals with their reasons on the command line and from
// barimg.cgi, the longest data drawn whole at every width class, and the
// orientations, captions, quiet zones and CGI queries of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"
#include "symbologies/symbologies.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

program_run run_cgi(const std::string& query) { return run_cgi_query(query); }

// One refusal, tried through both entries. The data goes to the command line as it is, and
// query_data must decode to the same bytes, as "1+2" does to "1 2"; otherwise the two runs would
// test different inputs.
struct refusal_case {
    const char* name;
    const char* option;
    std::string data;
    std::string query_data;  // the data URL-encoded
    const char* reason;
};

// The limits are tested one step outside: 32 characters against a maximum of 31, and 2 and 131071
// against the range 3 to 131070.
const refusal_case refusal_cases[] = {
    {"c93_byte_200", "-C93", "A\xc8", "A%C8", "Code 93 cannot encode byte 200"},
    {"c93_32", "-C93", std::string(32, 'a'), std::string(32, 'a'), "Code 93 data must be 1 to 31 characters"},
    {"c93_empty", "-C93", "", "", "Code 93 data must be 1 to 31 characters"},
    {"c39a_byte_233", "-C39A", "caf\xe9", "caf%E9", "Code 39 full ASCII cannot encode byte 233"},
    {"c39ac_32", "-C39AC", std::string(32, '!'), std::string(32, '!'),
     "Code 39 full ASCII data must be 1 to 31 characters"},
    {"msi_letter", "-MSI", "12A", "12A", "MSI cannot encode 'A': only digits"},
    {"msi10_space", "-MSI10", "1 2", "1+2", "MSI cannot encode ' ': only digits"},
    {"msi1010_empty", "-MSI1010", "", "", "MSI data must be 1 to 31 digits"},
    {"msi11_32", "-MSI11", std::string(32, '5'), std::string(32, '5'), "MSI data must be 1 to 31 digits"},
    {"msi1110_dash", "-MSI1110", "1-2", "1-2", "MSI cannot encode '-': only digits"},
    {"c11_letter", "-C11", "12-A", "12-A", "Code 11 cannot encode 'A': only digits and -"},
    {"c11n_tab", "-C11N", "1\t2", "1%092", "Code 11 cannot encode byte 9: only digits and -"},
    {"c11_32", "-C11", std::string(32, '-'), std::string(32, '-'), "Code 11 data must be 1 to 31 characters"},
    {"pharma_2", "-PHARMA", "2", "2", "Pharmacode holds 3 to 131070, not 2"},
    {"pharma_131071", "-PHARMA", "131071", "131071", "Pharmacode holds 3 to 131070, not 131071"},
    {"pharma_letter", "-PHARMA", "12x", "12x", "Pharmacode cannot encode 'x': only a number 3 to 131070"},
};

class refused : public testing::TestWithParam<refusal_case> {};

TEST_P(refused, exits_1_writes_nothing_and_says_why_on_the_web) {
    const refusal_case& c = GetParam();
    // The command line gives no reason: the exit status is the only sign of a refusal, and both
    // output streams stay empty. The reason text is checked through barimg.cgi below.
    const program_run run = run_barimg({c.option, c.data, "-PNG"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // An empty value cannot be written in a query: its option then takes the next token.
    if (c.data.empty()) return;
    EXPECT_EQ(run_cgi(std::string(c.option) + "&" + c.query_data + "&-PNG").out, cgi_refusal(c.reason));
}

INSTANTIATE_TEST_SUITE_P(cases, refused, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each module character `times` times over.
std::string repeat_each(const std::string& modules, int times) {
    // With times 2, "101" becomes "110011". This turns the encoder's one character per module into
    // the one character per pixel that sample_line reads from an image.
    std::string out;
    for (char m : modules) out.append(static_cast<std::size_t>(times), m);
    return out;
}

// A symbol described twice: by the option given to the program, and by the id and check flag given
// straight to the encoder. Both must select the same encoding, or the expected modules will not
// match the picture. For example, -C11 and -C11N share an id and differ only in check.
struct symbol_case {
    const char* name;
    const char* option;
    barimg::symbology id;
    bool check;
    std::string data;
};

// The longest data of each option, and what its encoder draws for it.
const symbol_case longest_cases[] = {
    {"c93", "-C93", barimg::symbology::code93, false, std::string(31, '~')},
    {"c39a", "-C39A", barimg::symbology::code39_full_ascii, false, std::string(31, '~')},
    {"c39ac", "-C39AC", barimg::symbology::code39_full_ascii, true, std::string(31, '~')},
    {"msi", "-MSI", barimg::symbology::msi, false, std::string(31, '8')},
    {"msi10", "-MSI10", barimg::symbology::msi10, false, std::string(31, '8')},
    {"msi1010", "-MSI1010", barimg::symbology::msi1010, false, std::string(31, '8')},
    {"msi11", "-MSI11", barimg::symbology::msi11, false, std::string(31, '9')},
    {"msi1110", "-MSI1110", barimg::symbology::msi1110, false, std::string(31, '9')},
    {"c11", "-C11", barimg::symbology::code11, true, std::string(31, '-')},
    {"c11n", "-C11N", barimg::symbology::code11, false, std::string(31, '-')},
    {"pharma", "-PHARMA", barimg::symbology::pharmacode, false, "131070"},
};

class longest : public testing::TestWithParam<symbol_case> {};

TEST_P(longest, is_drawn_whole_at_every_width_class) {
    const symbol_case& c = GetParam();
    for (int width_class = 1; width_class <= 6; ++width_class) {
        // The expected row is encoded again for each width class, because the modules and their
        // scale may both depend on it.
        const barimg::encode_result encoded = barimg::symbology_row(c.id).encode(c.data, c.check, width_class);
        ASSERT_TRUE(encoded.symbol);
        // With no quiet zone the first module starts at x = 0, so the sampled line needs no
        // offset. Without -D a module is one pixel wide, times module_scale.
        const program_run run = run_barimg({c.option, c.data, "-W", std::to_string(width_class), "-PNG", "-Q", "0"});
        ASSERT_EQ(run.exit_status, 0) << width_class;
        const barimg::image_ptr image = load_image(run.out);
        ASSERT_TRUE(image);
        // Reads pixel row 15 from left to right over the full image width, so a missing module or
        // an extra column at either end also fails.
        EXPECT_EQ(sample_line(image.get(), 0, 15, 1, 0, gdImageSX(image.get())),
                  repeat_each(encoded.symbol->modules, encoded.symbol->module_scale))
            << width_class;
    }
}

INSTANTIATE_TEST_SUITE_P(options, longest, testing::ValuesIn(longest_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One option from each family, with short data. Two of the entries contain a space, which the
// query test has to encode.
const symbol_case layout_cases[] = {
    {"c93", "-C93", barimg::symbology::code93, false, "Code 93"},
    {"c39ac", "-C39AC", barimg::symbology::code39_full_ascii, true, "Code 39"},
    {"msi1010", "-MSI1010", barimg::symbology::msi1010, false, "80523"},
    {"c11", "-C11", barimg::symbology::code11, true, "123-45"},
    {"pharma", "-PHARMA", barimg::symbology::pharmacode, false, "1234"},
};

class layouts : public testing::TestWithParam<symbol_case> {};

TEST_P(layouts, orientations_quiet_zones_and_captions_place_the_modules) {
    const symbol_case& c = GetParam();
    const int width_class = 2;
    const barimg::encode_result encoded = barimg::symbology_row(c.id).encode(c.data, c.check, width_class);
    ASSERT_TRUE(encoded.symbol);
    // The factor 3 and the width class 2 repeat the "-D" and "-W" values in the argument list
    // below; change them together. At a module_scale of 2, each module becomes 6 pixels.
    const std::string modules = repeat_each(encoded.symbol->modules, 3 * encoded.symbol->module_scale);
    const int length = static_cast<int>(modules.size());
    const args symbol = {c.option, c.data, "-W", "2", "-D", "3", "-H", "20", "-PNG"};
    // Appends the layout options to the common arguments. The lambda returns a value, so it cannot
    // use ASSERT_EQ, which needs a void function; a failed run is reported and execution goes on
    // to load_image.
    const auto draw = [&](const args& more) {
        args arguments = symbol;
        arguments.insert(arguments.end(), more.begin(), more.end());
        const program_run run = run_barimg(arguments);
        EXPECT_EQ(run.exit_status, 0);
        return load_image(run.out);
    };
    // A quiet zone of 5 modules on each end: a module here is 3 pixels, times
    // the width class where that scales the module.
    const int quiet = 5 * 3 * encoded.symbol->module_scale;
    // In sampled lines '0' is a light pixel and '1' a dark one, so this is one quiet zone: 15
    // pixels at a module_scale of 1, 30 at 2.
    const std::string light(static_cast<std::size_t>(quiet), '0');
    {
        const barimg::image_ptr image = draw({"-Q", "5"});
        ASSERT_EQ(gdImageSX(image.get()), length + 2 * quiet);
        ASSERT_EQ(gdImageSY(image.get()), 20);
        // The first and last rows of the 20-pixel height must both show the full pattern, so the
        // bars reach from edge to edge.
        for (int y : {0, 19})
            EXPECT_EQ(sample_line(image.get(), 0, y, 1, 0, length + 2 * quiet), light + modules + light);
    }
    {
        // Turned upright, the image swaps its sides: the bar height becomes the width of 20, and
        // the symbol runs down the image. Column 10 is a line through the middle of the bars.
        const barimg::image_ptr down = draw({"-Q", "5", "-V2"});
        ASSERT_EQ(gdImageSX(down.get()), 20);
        ASSERT_EQ(gdImageSY(down.get()), length + 2 * quiet);
        EXPECT_EQ(sample_line(down.get(), 10, 0, 0, 1, length + 2 * quiet), light + modules + light);
        const barimg::image_ptr up = draw({"-Q", "5", "-V1"});
        // -V1 runs the other way, so the sampling starts at the bottom pixel and steps upwards. It
        // must read the same string as -V2 does downwards; swapping the two directions would give
        // a mirrored pattern.
        EXPECT_EQ(sample_line(up.get(), 10, length + 2 * quiet - 1, 0, -1, length + 2 * quiet),
                  light + modules + light);
    }
    {
        // The caption (font 2, 13 pixels and a row of space) below the bars; the bars stay in place.
        const barimg::image_ptr image = draw({"-C", "2"});
        ASSERT_EQ(gdImageSY(image.get()), 20 + 14);
        const std::string row = sample_line(image.get(), 0, 0, 1, 0, gdImageSX(image.get()));
        // No -Q is given here, and the bars then start one module in from the left, which is 3 *
        // module_scale pixels. Only the modules themselves are compared, not the margin after
        // them.
        EXPECT_EQ(row.substr(static_cast<std::size_t>(3 * encoded.symbol->module_scale), modules.size()), modules);
        // The bars end at row 19 and the caption band covers rows 20 to 33, so row 27 crosses the
        // text. Any dark pixel there passes: this shows that a caption is drawn, not what it says.
        const std::string band = sample_line(image.get(), 0, 27, 1, 0, gdImageSX(image.get()));
        EXPECT_NE(band.find('1'), std::string::npos) << "no caption drawn";
    }
}

TEST_P(layouts, the_cgi_query_answers_the_same_image) {
    const symbol_case& c = GetParam();
    std::string data;
    // Only the space needs encoding, because the data in layout_cases is otherwise letters, digits
    // and '-'. An entry with '&', '%' or '+' would need real URL encoding here.
    for (char ch : c.data) data += ch == ' ' ? "+" : std::string(1, ch);
    const std::string query = std::string(c.option) + "&" + data + "&-PNG&-C&2";
    const cgi_answer answer = split_cgi_answer(run_cgi(query).out);
    EXPECT_EQ(answer.headers.rfind("Content-type: image/png\n", 0), 0u) << answer.headers;
    // The body must match the command line's output byte for byte, not just in its pixels, so both
    // runs need the same options.
    EXPECT_EQ(answer.body, run_barimg({c.option, c.data, "-PNG", "-C", "2"}).out);
}

INSTANTIATE_TEST_SUITE_P(options, layouts, testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
