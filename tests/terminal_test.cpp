// At the terminal: --help, -h and --version, the output form from the -O
// file name, -O - for standard output, and quiet zones that scan as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

// An empty `starts_with` says more than "no check": the test then requires standard output to be
// empty.
struct single_argument_case {
    const char* name;
    args arguments;
    int exit_status;
    const char* starts_with;  // of standard output
};

// `BARIMG_VERSION` must expand to a string literal, since it is joined to its neighbours by
// literal concatenation. With no argument, or with `--HELP`, the program must exit 1 and print
// nothing, while `--help` among other options must not stop the symbol from being drawn.
const single_argument_case single_argument_cases[] = {
    {"help", {"--help"}, 0, "usage: barimg -SYMBOLOGY data [options]"},
    {"h", {"-h"}, 0, "usage: barimg -SYMBOLOGY data [options]"},
    {"version", {"--version"}, 0, "barimg " BARIMG_VERSION "\n"},
    {"no_argument_stays_silent", {}, 1, ""},
    {"other_spelling_is_a_query", {"--HELP"}, 1, ""},
    {"help_among_others_is_skipped", {"--help", "-JAN", "4901234567894", "-PNG"}, 0, "\x89PNG"},
    {"a_query_still_works", {"-JAN&4901234567894&-PNG"}, 0, "Content-type: image/png\n\n"},
};

class single_argument : public testing::TestWithParam<single_argument_case> {};

// Standard error must stay empty in the failing cases too, so a refusal shows only in the exit
// status.
TEST_P(single_argument, answers_as_a_terminal_user_expects) {
    const single_argument_case& c = GetParam();
    const program_run run = run_barimg(c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, "");
    // `rfind` with position 0 can match only at the very start, so this is a prefix test. The
    // message is cut to 60 bytes because the output may be a whole image.
    EXPECT_EQ(run.out.rfind(c.starts_with, 0), 0u) << run.out.substr(0, 60);
    // An empty prefix matches whatever was printed, so the silent cases need this second check.
    if (*c.starts_with == '\0') {
        EXPECT_EQ(run.out, "");
    }
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(cases, single_argument, testing::ValuesIn(single_argument_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(help, fits_one_screen_and_names_every_option) {
    const std::string help = run_barimg({"--help"}).out;
    // A 24-line terminal shows it whole, with the prompt below it.
    EXPECT_LE(std::count(help.begin(), help.end(), '\n'), 23);
    // Each option is looked up with a space after it, so that "-C39 " is not satisfied by "-C39C".
    // The help text must therefore follow every option with a space, not with a comma or a line
    // end.
    for (const char* option : {"--help", "-h", "--version", "-JAN", "-EAN", "-UPC", "-JANC", "-NW7", "-C39", "-C39C", "-I25", "-ITF", "-ITFC",
                               "-C128A", "-C128B", "-C128C", "-C128AC", "-C128BC", "-C128CC", "-C128", "-GS1",
                               "-C93", "-C39A", "-C39AC", "-MSI", "-MSI10", "-MSI1010", "-MSI11", "-MSI1110", "-C11",
                               "-C11N", "-PHARMA", "-W", "-D", "-H", "-C", "-Q", "-DPI", "-BWR", "-V1", "-V2",
                               "-JPEG", "-JPG", "-PNG", "-PNG1", "-SVG", "-PDF", "-EPS", "-O", "-WEB",
                               "-ISBN", "-ISSN", "-ITF14", "-ITF14C", "-RETAIL", "-BEARER", "--batch", "--jobs"})
        EXPECT_NE(help.find(std::string(option) + " "), std::string::npos) << option;
    // Each pass measures one line without its newline, then starts again just after it. Text after
    // the last newline would not be measured.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

// The given environment replaces the inherited one, so the CGI program sees `QUERY_STRING` and
// nothing else. It must answer `--help` as a bad request and not with the usage text that the
// command line prints.
TEST(help, is_not_an_answer_of_the_cgi_entry) {
    const std::vector<std::string> environment = {"QUERY_STRING=--help"};
    const program_run cgi = run_program(BARIMG_CGI_PROGRAM, {}, &environment);
    EXPECT_EQ(cgi.out.rfind("Status: 400 Bad Request\n", 0), 0u);
}

// One value stands for each file signature, not for each option: `-PNG` and `-PNG1` both count as
// `png`.
enum class form { jpeg, png, svg, pdf, eps };

// EPS leaves the switch and takes the final return, which gives the function a value on every
// path. A form added without a case of its own would be compared with the EPS signature as well.
const char* signature(form f) {
    switch (f) {
    case form::png: return "\x89PNG";
    case form::jpeg: return "\xff\xd8";
    case form::svg: return "<?xml";
    case form::pdf: return "%PDF-";
    case form::eps: break;
    }
    return "%!PS-Adobe-3.0 EPSF-3.0";
}

struct file_name_case {
    const char* name;
    const char* file;
    const char* format_option;  // empty: none
    form expected;
};

// The rows cover three rules: the extension decides whatever its letter case, an unknown or
// missing extension leaves JPEG, and a format option wins over the name.
const file_name_case file_name_cases[] = {
    {"png_name", "label.png", "", form::png},
    {"png_name_upper_case", "LABEL.PNG", "", form::png},
    {"jpg_name", "label.jpg", "", form::jpeg},
    {"jpeg_name", "label.JPEG", "", form::jpeg},
    {"svg_name", "label.svg", "", form::svg},
    {"other_name_keeps_jpeg", "label.gif", "", form::jpeg},
    {"no_extension_keeps_jpeg", "label", "", form::jpeg},
    {"png_option_beats_svg_name", "label.svg", "-PNG", form::png},
    {"jpg_option_beats_png_name", "label.png", "-JPG", form::jpeg},
    {"svg_option_beats_jpg_name", "label.jpg", "-SVG", form::svg},
    {"png1_option_beats_jpeg_name", "label.jpeg", "-PNG1", form::png},
    {"pdf_name", "label.pdf", "", form::pdf},
    {"eps_name_upper_case", "LABEL.EPS", "", form::eps},
    {"png_option_beats_pdf_name", "label.pdf", "-PNG", form::png},
    {"pdf_option_beats_eps_name", "label.eps", "-PDF", form::pdf},
    {"eps_option_beats_png_name", "label.png", "-EPS", form::eps},
};

class file_name_format : public testing::TestWithParam<file_name_case> {};

TEST_P(file_name_format, follows_the_name_unless_an_option_names_one) {
    const file_name_case& c = GetParam();
    scratch_dir dir;
    args arguments = {"-JAN", "4901234567894", "-O", dir.path(c.file)};
    // The option is left out when empty, because an empty string would still reach the program as
    // an argument.
    if (*c.format_option) arguments.push_back(c.format_option);
    ASSERT_EQ(run_barimg(arguments).exit_status, 0);
    EXPECT_EQ(read_file(dir.path(c.file)).rfind(signature(c.expected), 0), 0u);
}

// The `names` prefix makes this suite "names/file_name_format". Without it the plain TEST below
// would share the suite name while using another fixture class, which googletest reports as a
// failure.
INSTANTIATE_TEST_SUITE_P(names, file_name_format, testing::ValuesIn(file_name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(file_name_format, is_not_taken_from_a_query) {
    // A query names no file: its -O is ignored, and so is the name's extension.
    EXPECT_EQ(run_barimg({"-JAN&4901234567894&-O&label.png"}).out.rfind("Content-type: image/jpeg\n\n", 0), 0u);
}

TEST(output_to_dash, is_standard_output) {
    scratch_dir dir;
    // The shell takes the scratch directory as `$0` and the program with its arguments as `$@`.
    // Changing directory first means a file wrongly named "-" would land where the last check
    // looks. `BARIMG_PROGRAM` must still resolve after the `cd`, so a relative path would not do.
    // `exec` makes the exit status the program's own.
    const program_run run = run_program("sh", {"-c", "cd \"$0\" && exec \"$@\"", dir.path(""), BARIMG_PROGRAM, "-JAN",
                                               "4901234567894", "-PNG", "-O", "-"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out.rfind("\x89PNG", 0), 0u);
    EXPECT_FALSE(file_exists(dir.path("-")));
}

// The two readings differ for NW-7, where zbar reports the start and stop letters and ZXing drops
// them.
struct quiet_case {
    const char* name;
    args symbol;
    const char* quiet_zone;  // modules
    const char* zxing_reads;
    const char* zbar_reads;
};

// The quiet zones the standards ask: 11 modules (EAN-13 left side; the
// larger of its two), 9 for EAN-8 and UPC-E, 10 for the others.
const quiet_case quiet_cases[] = {
    {"ean13", {"-JAN", "4901234567894"}, "11", "4901234567894", "4901234567894"},
    {"upca", {"-UPC", "036000291452"}, "9", "036000291452", "036000291452"},
    {"ean8", {"-EAN", "96385074"}, "7", "96385074", "96385074"},
    {"upce", {"-UPC", "0123456"}, "9", "01234565", "01234565"},
    {"nw7", {"-NW7", "a40156b"}, "10", "40156", "A40156B"},
    {"code39", {"-C39C", "CODE39"}, "10", "CODE39W", "CODE39W"},
    {"itf", {"-ITFC", "1234567"}, "10", "12345670", "12345670"},
    {"code128a", {"-C128AC", "BARIMG"}, "10", "BARIMG", "BARIMG"},
    {"code128b", {"-C128BC", "barimg"}, "10", "barimg", "barimg"},
    {"code128c", {"-C128CC", "20261218"}, "10", "20261218", "20261218"},
};

// The empty entry is the horizontal symbol, for which no option is passed.
const char* const orientations[] = {"", "-V1", "-V2"};

class quiet_zone : public testing::TestWithParam<std::tuple<quiet_case, const char*, decoder>> {};

TEST_P(quiet_zone, scans_as_drawn_with_no_white_added) {
    const auto& [c, orientation, reader] = GetParam();
    args arguments = c.symbol;
    // The caption is drawn as well, so the symbol has to scan with text beside its bars.
    for (const char* a : {"-Q", c.quiet_zone, "-PNG", "-D", "2", "-H", "40", "-C", "2"}) arguments.push_back(a);
    if (*orientation) arguments.push_back(orientation);
    const program_run run = run_barimg(arguments);
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(decode(reader, run.out, 0), reader == decoder::zxing ? c.zxing_reads : c.zbar_reads);
}

INSTANTIATE_TEST_SUITE_P(every_symbology, quiet_zone,
                         testing::Combine(testing::ValuesIn(quiet_cases), testing::ValuesIn(orientations),
                                          testing::Values(decoder::zbar, decoder::zxing)),
                         [](const auto& info) {
                             // `o + 1` skips the dash, which a test name may not contain: "-V1"
                             // gives "ean13_V1_" and then the decoder's name, and the horizontal
                             // case has no middle part.
                             const char* o = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + (*o ? std::string("_") + (o + 1) : "") +
                                    "_" + decoder_name(std::get<2>(info.param));
                         });

// `width` and `height` are those of the whole image, quiet zones included. With `-Q 2 -D 2 -W 3`,
// EAN-13 has 95 + 2 + 2 = 99 modules of 6 pixels, so it is 594 wide with 12 light pixels at each
// end.
struct quiet_geometry_case {
    const char* name;
    args arguments;
    int width, height;
    int light_before, light_after;  // pixels of white before the first and after the last module
};

// EAN-13: 95 modules; -D 2 -W 3 makes a module 6 pixels. Code 128 "A" with
// check: 11 x 4 + 2 = 46 module characters of unit width 2.
const quiet_geometry_case quiet_geometry_cases[] = {
    {"ean13_q11", {"-JAN", "4901234567894", "-Q", "11"}, 95 + 22, 16, 11, 11},
    {"ean13_q0", {"-JAN", "4901234567894", "-Q", "0"}, 95, 16, 0, 0},
    {"ean13_module_is_width_class_times_unit", {"-JAN", "4901234567894", "-Q", "2", "-D", "2", "-W", "3"},
     6 * 99, 16, 12, 12},
    {"code128_unit_width", {"-C128BC", "A", "-Q", "10", "-D", "2"}, 2 * 66, 16, 20, 20},
    {"code128_v1", {"-C128BC", "A", "-Q", "10", "-D", "2", "-V1"}, 16, 2 * 66, 20, 20},
    {"code128_v2", {"-C128BC", "A", "-Q", "10", "-D", "2", "-V2"}, 16, 2 * 66, 20, 20},
    {"caption_band_widens_too", {"-C128BC", "A", "-Q", "10", "-C", "2"}, 66, 30, 10, 10},
};

class quiet_geometry : public testing::TestWithParam<quiet_geometry_case> {};

TEST_P(quiet_geometry, is_the_modules_asked_on_both_ends) {
    const quiet_geometry_case& c = GetParam();
    args arguments = c.arguments;
    arguments.push_back("-PNG");
    const program_run run = run_barimg(arguments);
    ASSERT_EQ(run.exit_status, 0);
    const barimg::image_ptr image = load_image(run.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(gdImageSX(image.get()), c.width);
    EXPECT_EQ(gdImageSY(image.get()), c.height);
    // Along the symbol, on the first bar row: modules from the first one's side of
    // the image (the bottom for -V1).
    const bool v1 = std::find(arguments.begin(), arguments.end(), "-V1") != arguments.end();
    const bool vertical = v1 || std::find(arguments.begin(), arguments.end(), "-V2") != arguments.end();
    const int length = vertical ? c.height : c.width;
    // A `-V1` symbol is sampled from the bottom row upward and a `-V2` one from the top down, so
    // index 0 is at the symbol's start in both and `light_before` keeps its meaning.
    const std::string line = vertical ? sample_line(image.get(), 0, v1 ? length - 1 : 0, 0, v1 ? -1 : 1, length)
                                      : sample_line(image.get(), 0, 0, 1, 0, length);
    // The symbols begin and end with a bar, so the index of the first dark pixel equals the number
    // of light ones before it.
    EXPECT_EQ(line.find('1'), static_cast<std::size_t>(c.light_before)) << line;
    // For `ean13_q11` the line has 117 pixels and the last bar is at index 105, so 117 - 1 - 105 =
    // 11 light pixels follow.
    EXPECT_EQ(length - 1 - line.rfind('1'), static_cast<std::size_t>(c.light_after)) << line;
}

INSTANTIATE_TEST_SUITE_P(cases, quiet_geometry, testing::ValuesIn(quiet_geometry_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero is a valid count, as `ean13_q0` shows. A sign, a letter, a fraction, a leading space or an
// empty value must each refuse the whole request, with no symbol drawn at some default margin.
TEST(quiet_zone_value, must_be_a_count) {
    for (const char* value : {"-1", "x", "", "1.5", " 3"}) {
        const program_run run = run_barimg({"-JAN", "4901234567894", "-Q", value});
        EXPECT_EQ(run.exit_status, 1) << value;
        EXPECT_EQ(run.out, "") << value;
    }
}

}  // namespace
