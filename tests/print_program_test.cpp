// Sizes for print as a user gives them: lengths and resolutions and the
// images they draw, bar width reduction measured in the PNG's pixels, the
// SVG's size in millimetres, and the PDF and EPS forms' names and media types.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

const std::string ean13 = "4901234567894";

// The name becomes the suffix of a generated test, so it must be unique in the table and hold only
// letters, digits and underscores. The options follow -JAN, the data and -PNG on the command line.
struct size_case {
    const char* name;
    args options;
    int width, height;  // an EAN-13 of 95 modules and 3 of margin: 98 unit widths along
};

// A length becomes dots as millimetres * dpi / 25.4, rounded to the nearest: 0.33mm gives 2.64 at
// 203 dpi, so 3 dots, 3.90 at 300, so 4, and 7.80 at 600, so 8. Where -DPI comes both before and
// after the length, the last one counts, so a length can't be converted until the options have
// been read; converting at once would give 3 dots instead of 8. Height 16 is what is drawn without
// -H.
const size_case size_cases[] = {
    {"x_0_33mm_at_203dpi_is_3_dots", {"-D", "0.33mm", "-DPI", "203"}, 98 * 3, 16},
    {"x_0_33mm_at_300dpi_is_4_dots", {"-D", "0.33mm", "-DPI", "300"}, 98 * 4, 16},
    {"x_0_33mm_at_600dpi_is_8_dots", {"-D", "0.33mm", "-DPI", "600"}, 98 * 8, 16},
    {"resolution_after_the_length", {"-DPI", "203", "-D", "0.33mm", "-DPI", "600"}, 98 * 8, 16},
    {"length_without_dpi_at_300", {"-D", "0.33mm"}, 98 * 4, 16},
    {"inches", {"-D", "0.013in", "-DPI", "600"}, 98 * 8, 16},
    {"height_22_85mm_at_300dpi", {"-D", "0.33mm", "-H", "22.85mm", "-DPI", "300"}, 98 * 4, 270},
    {"height_alone_as_length", {"-H", "1in"}, 98, 300},
    {"pixels_stay_pixels_at_a_resolution", {"-D", "2", "-H", "50", "-DPI", "600"}, 196, 50},
    {"later_pixels_override_a_length", {"-D", "0.33mm", "-D", "2"}, 196, 16},
    {"never_less_than_a_dot", {"-D", "0.001mm", "-DPI", "72"}, 98, 16},
    {"width_class_multiplies_the_dots", {"-D", "0.25mm", "-W", "2", "-DPI", "203"}, 98 * 2 * 2, 16},
    {"any_letter_case", {"-d", "0.33MM", "-dpi", "300"}, 98 * 4, 16},
};

class print_size : public testing::TestWithParam<size_case> {};

TEST_P(print_size, is_whole_dots) {
    const size_case& c = GetParam();
    args arguments = {"-JAN", ean13, "-PNG"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const program_run run = run_barimg(arguments);
    // The fatal checks here and on the header stop the test before an empty optional would be
    // dereferenced.
    ASSERT_EQ(run.exit_status, 0);
    const std::optional<png_header> header = read_png_header(run.out);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
}

INSTANTIATE_TEST_SUITE_P(table, print_size, testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first check keeps the second from passing idly: the bytes must differ, because the
// resolution is recorded in the image, while the decoded pixels stay equal. The unit width is
// given in pixels, since a length would change size with the resolution.
TEST(print_resolution, changes_no_pixel) {
    for (const char* form : {"-PNG", "-PNG1", "-JPEG"}) {
        const program_run plain = run_barimg({"-JAN", ean13, "-C", "2", "-D", "3", form});
        const program_run at_600 = run_barimg({"-JAN", ean13, "-C", "2", "-D", "3", "-DPI", "600", form});
        EXPECT_NE(plain.out, at_600.out) << form;
        EXPECT_EQ(pixel_difference(plain.out, at_600.out), "") << form;
    }
}

// The runs of one line of pixels: where each dark run starts and how wide it is.
struct run {
    int start, width;
    bool operator==(const run&) const = default;
};
// Expects one character a pixel, '1' for dark. "0011101" gives {2, 3} and {6, 1}: the light run 0
// to 2 is skipped, the dark one 2 to 5 is kept, and the last one ends with the string. An empty
// line gives no runs.
std::vector<run> dark_runs(const std::string& line) {
    std::vector<run> runs;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t end = line.find_first_not_of(line[i], i);
        // The last run has no differing character after it, so its end is the end of the line;
        // with npos left in place its width would be wrong.
        if (end == std::string::npos) end = line.size();
        if (line[i] == '1') runs.push_back({static_cast<int>(i), static_cast<int>(end - i)});
        i = end;
    }
    return runs;
}

// Draws each symbol twice, with and without -BWR, and compares the dark runs along one line of
// pixels. Each reduction in the table is smaller than the -D beside it, so that a bar one unit
// wide keeps at least a dot.
TEST(bar_width_reduction, narrows_every_bar_and_widens_every_space_by_its_dots) {
    const struct {
        const char* name;
        args symbol;
        args layout;
        int reduction;
    } cases[] = {
        {"ean13_1", {"-JAN", ean13}, {"-D", "3"}, 1},
        {"ean13_2", {"-JAN", ean13}, {"-D", "3"}, 2},
        {"code128_3_v1", {"-C128BC", "bwr"}, {"-D", "5", "-V1", "-C", "2"}, 3},
        {"code39_2_v2", {"-C39", "BWR"}, {"-D", "3", "-W", "3", "-V2"}, 2},
        {"itf_1_quiet_zone", {"-ITF", "1234"}, {"-D", "2", "-Q", "10", "-C", "1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        args plain = c.symbol, reduced = c.symbol;
        plain.insert(plain.end(), c.layout.begin(), c.layout.end());
        reduced.insert(reduced.end(), c.layout.begin(), c.layout.end());
        plain.push_back("-PNG");
        reduced.insert(reduced.end(), {"-PNG", "-BWR", std::to_string(c.reduction)});
        const program_run a = run_barimg(plain), b = run_barimg(reduced);
        ASSERT_EQ(b.exit_status, 0);
        const barimg::image_ptr wide = load_image(a.out), narrow = load_image(b.out);
        ASSERT_TRUE(wide && narrow);
        // The reduction must leave the image size alone; otherwise the run positions of the two
        // images could not be compared one to one.
        ASSERT_EQ(gdImageSX(wide.get()), gdImageSX(narrow.get()));
        ASSERT_EQ(gdImageSY(wide.get()), gdImageSY(narrow.get()));
        // Along the symbol at its first line across: a row, or the column at the bars' foot.
        const bool vertical = gdImageSX(wide.get()) < gdImageSY(wide.get());
        // The direction is judged by the image's shape, so a new case must be longer along the
        // symbol than across it, caption included.
        const int length = vertical ? gdImageSY(wide.get()) : gdImageSX(wide.get());
        const auto line = [&](gdImagePtr image) {
            return vertical ? sample_line(image, 0, 0, 0, 1, length) : sample_line(image, 0, 0, 1, 0, length);
        };
        const std::vector<run> before = dark_runs(line(wide.get())), after = dark_runs(line(narrow.get()));
        // A bar that vanished or merged with its neighbour is caught here, before the loop indexes
        // both lists by the length of the first.
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Half from each edge; the odd dot from the trailing one (for -V1, the lower edge, which leads).
            const int lead = vertical && std::find(c.layout.begin(), c.layout.end(), "-V1") != c.layout.end()
                                 ? c.reduction - c.reduction / 2
                                 : c.reduction / 2;
            // With a reduction of 3, a bar {10, 5} becomes {11, 2}: one dot off the start and two
            // off the end. Under -V1 the lead is 3 - 1 = 2, which gives {12, 2}. With a reduction
            // of 1 the lead is 0 and only the far edge moves, or under -V1 only the near one.
            EXPECT_EQ(after[i], (run{before[i].start + lead, before[i].width - c.reduction})) << "bar " << i;
            if (i > 0) {
                // A space gains what the bar before it loses at its end and the bar after it loses
                // at its start. With a reduction of 3, bars {10, 5} and {20, 5} become {11, 2} and
                // {21, 2}, and the space between them grows from 5 to 8.
                EXPECT_EQ(after[i].start - (after[i - 1].start + after[i - 1].width),
                          before[i].start - (before[i - 1].start + before[i - 1].width) + c.reduction)
                    << "space before bar " << i;
            }
        }
    }
}

program_run run_cgi(const std::string& query) { return run_cgi_query(query); }

// Each query goes through both the CGI and the command line, and the CGI answer is compared whole,
// so a change in a message's wording has to be made here too.
TEST(print_options, are_refused_with_their_reason) {
    const std::string dpi = "the resolution (-DPI) must be 1 to 10000 dots per inch";
    const std::string bwr = "the bar width reduction (-BWR) must be a number of dots, 0 or more";
    // An option takes the next argument as its value even if that looks like an option, so -DPI
    // followed by -PNG is a bad resolution, and only a -DPI at the very end lacks a value. In the
    // last case 7mm at 10000 dpi is 2756 dots a unit, about 270000 pixels across 98 units.
    const struct {
        std::string query;
        std::string reason;
    } cases[] = {
        {"-JAN&4901234567894&-DPI&0", dpi},
        {"-JAN&4901234567894&-DPI&10001", dpi},
        {"-JAN&4901234567894&-DPI&300dpi", dpi},
        {"-JAN&4901234567894&-DPI&-300", dpi},
        {"-JAN&4901234567894&-DPI&-PNG", dpi},
        {"-JAN&4901234567894&-DPI", "option -DPI needs a value"},
        {"-JAN&4901234567894&-BWR&-1", bwr},
        {"-JAN&4901234567894&-BWR&0.5", bwr},
        {"-JAN&4901234567894&-BWR&x", bwr},
        // The narrowest EAN-13 bar is one module: 3 dots at -D 3, 1 dot at -D 1.
        {"-JAN&4901234567894&-D&3&-BWR&3",
         "the bar width reduction (-BWR) must leave every bar a dot wide: the narrowest is 3 dots"},
        {"-JAN&4901234567894&-BWR&1",
         "the bar width reduction (-BWR) must leave every bar a dot wide: the narrowest is 1 dot"},
        {"-JAN&4901234567894&-D&0.33&-DPI&300", "the unit width (-D) must be positive: pixels, or a length such as 0.33mm"},
        {"-JAN&4901234567894&-D&0.33cm", "the unit width (-D) must be positive: pixels, or a length such as 0.33mm"},
        {"-JAN&4901234567894&-D&0mm", "the unit width (-D) must be positive: pixels, or a length such as 0.33mm"},
        {"-JAN&4901234567894&-H&0in", "the bar height (-H) must be positive: pixels, or a length such as 15mm"},
        // A value that ends in a unit but is no length is not read as its leading pixels.
        {"-JAN&4901234567894&-H&15,5mm", "the bar height (-H) must be positive: pixels, or a length such as 15mm"},
        {"-JAN&4901234567894&-H&15.mm", "the bar height (-H) must be positive: pixels, or a length such as 15mm"},
        {"-JAN&4901234567894&-D&0.1234567mm", "the unit width (-D) must be positive: pixels, or a length such as 0.33mm"},
        {"-JAN&4901234567894&-D&1.IN", "the unit width (-D) must be positive: pixels, or a length such as 0.33mm"},
        {"-JAN&4901234567894&-D&7mm&-DPI&10000", "the image would be too large"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_cgi(c.query).out, cgi_refusal(c.reason)) << c.query;
        // The whole query is passed as a single argument. A refusal must leave standard output
        // empty, so that no partial image ends up in a redirected file.
        const program_run command_line = run_barimg({c.query});
        EXPECT_EQ(command_line.exit_status, 1) << c.query;
        EXPECT_EQ(command_line.out, "") << c.query;
    }
    // Short of the narrowest bar it is drawn.
    EXPECT_EQ(run_barimg({"-JAN", ean13, "-D", "3", "-BWR", "2"}).exit_status, 0);
    // A reduction of 0 is accepted and gives the same bytes as leaving the option out.
    EXPECT_EQ(run_barimg({"-JAN", ean13, "-BWR", "0"}).out, run_barimg({"-JAN", ean13}).out);
}

// The number before `unit` in the attribute `name` of the SVG's root element.
double svg_attribute(const std::string& svg, const std::string& name, const std::string& unit) {
    // The leading space makes the name match whole, so that "width" is not found inside
    // "stroke-width". The first match counts, which is the root's as long as the root carries the
    // attribute.
    const std::size_t at = svg.find(" " + name + "=\"");
    if (at == std::string::npos) return -1;
    // The 3 covers the leading space, the equals sign and the opening quote.
    const std::size_t start = at + name.size() + 3, end = svg.find('"', start);
    const std::string value = svg.substr(start, end - start);
    // The length is compared first because the subtraction is unsigned and would wrap for a value
    // shorter than the unit. The -1 can't be mistaken for a real size.
    if (value.size() < unit.size() || value.compare(value.size() - unit.size(), unit.size(), unit) != 0) return -1;
    return std::stod(value.substr(0, value.size() - unit.size()));
}

// Millimetres are pixels * 25.4 / dpi: 392 pixels at 300 dpi are 33.1893 mm. The viewBox stays in
// whole pixels, so the drawing's own coordinates don't depend on the resolution. With -V1 the
// symbol stands upright, hence 16 by 294.
TEST(svg_size, is_in_millimetres_at_a_resolution) {
    const struct {
        args options;
        int dpi;
        int width, height;  // pixels
    } cases[] = {
        {{"-DPI", "300", "-D", "4", "-C", "2"}, 300, 392, 30},
        {{"-D", "0.33mm", "-H", "22.85mm"}, 300, 392, 270},  // a length without -DPI: 300
        {{"-DPI", "203", "-D", "3", "-V1"}, 203, 16, 294},
    };
    for (const auto& c : cases) {
        args arguments = {"-JAN", ean13, "-SVG"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::string svg = run_barimg(arguments).out;
        EXPECT_NEAR(svg_attribute(svg, "width", "mm"), c.width * 25.4 / c.dpi, 1e-4) << svg.substr(0, 200);
        EXPECT_NEAR(svg_attribute(svg, "height", "mm"), c.height * 25.4 / c.dpi, 1e-4);
        EXPECT_NE(svg.find(" viewBox=\"0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) + "\""),
                  std::string::npos);
    }
    // Without a resolution, pixels as before.
    const std::string plain = run_barimg({"-JAN", ean13, "-SVG"}).out;
    EXPECT_EQ(svg_attribute(plain, "width", ""), 98);
    EXPECT_EQ(svg_attribute(plain, "height", ""), 16);
}

TEST(page_forms, have_their_media_types_and_file_names) {
    const program_run pdf = run_barimg({"-JAN", ean13, "-PDF", "-WEB"});
    const program_run eps = run_barimg({"-JAN", ean13, "-EPS", "-WEB"});
    // Calling rfind with position 0 can match only at the start, so a result of 0 means "starts
    // with". The expected text runs from the header over the blank line into the first line of the
    // document.
    EXPECT_EQ(pdf.out.rfind("Content-type: application/pdf\n\n%PDF-1.4\n", 0), 0u);
    EXPECT_EQ(eps.out.rfind("Content-type: application/postscript\n\n%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_EQ(split_cgi_answer(run_cgi("-JAN&4901234567894&-PDF").out).headers.rfind("Content-type: application/pdf\n", 0),
              0u);
    EXPECT_EQ(split_cgi_answer(run_cgi("-JAN&4901234567894&-EPS").out).headers.rfind(
                  "Content-type: application/postscript\n", 0),
              0u);

    scratch_dir dir;
    for (const char* name : {"a.pdf", "b.PDF", "c.eps", "d.Eps"}) {
        ASSERT_EQ(run_barimg({"-JAN", ean13, "-O", dir.path(name)}).exit_status, 0);
        // Dropping two characters leaves the extension only because each name has a one-letter
        // stem.
        const std::string bytes = read_file(dir.path(name)), ext = std::string(name).substr(2);
        const bool is_pdf = ext == "pdf" || ext == "PDF";
        EXPECT_EQ(bytes.rfind(is_pdf ? "%PDF-" : "%!PS-Adobe-3.0 EPSF-3.0", 0), 0u) << name;
        // The file must equal a second run's standard output byte for byte, so the page forms
        // can't carry anything that varies between runs, such as a creation time.
        EXPECT_EQ(bytes, run_barimg({"-JAN", ean13, is_pdf ? "-PDF" : "-EPS"}).out) << name;
    }
    // A format option wins over the name.
    ASSERT_EQ(run_barimg({"-JAN", ean13, "-PNG", "-O", dir.path("e.pdf")}).exit_status, 0);
    // The hex escape ends at the P, which is no hex digit, so this is the byte 0x89 followed by
    // "PNG", the start of the PNG signature.
    EXPECT_EQ(read_file(dir.path("e.pdf")).rfind("\x89PNG", 0), 0u);
    // Only 7-bit text, whatever the caption holds.
    for (const char* form : {"-PDF", "-EPS"}) {
        // The caption holds a byte above 0x7F as well as parentheses and a backslash, which
        // delimit and escape strings in both PDF and PostScript.
        const std::string page = run_barimg({"-C128", "caf\xe9 (\\)", "-C", "2", form}).out;
        std::size_t high = 0;
        // Where char is signed, a high byte is negative and would never compare as 0x80 or more
        // without the cast.
        for (char c : page) high += static_cast<unsigned char>(c) >= 0x80;
        EXPECT_EQ(high, 0u) << form;
    }
}

}  // namespace
