// The built barimg run as a user runs it: exit status, bytes, image geometry,
// pixels and palette read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

// The last digit, 4, is the check digit: positions 1, 3, 5 and so on sum to 24, the others to 34,
// and 24 + 3 x 34 = 126 needs 4 to reach 130. Tests that use -JANC pass the first twelve digits
// and expect the 4 to be added.
const std::string ean13_data = "4901234567894";
// The worked symbol of ISO/IEC 15420 for these digits, not the encoder's output.
const std::string ean13_modules =
    "10100010110100111001100100100110100001001110101010100111010100001000100100100011101001011100101";

// Runs the program for a test that expects success, with nothing on standard error. The checks are
// EXPECT because gtest's ASSERT macros need a void function, so a failed run is recorded and its
// output is still returned to the caller.
program_run drawn(const args& arguments) {
    program_run run = run_barimg(arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
    return run;
}

// Decodes what the program wrote, so geometry and pixels are judged from the finished bytes. A
// failed decode is recorded here as a test failure, and the null image is still returned.
barimg::image_ptr drawn_image(const args& arguments) {
    barimg::image_ptr image = load_image(drawn(arguments).out);
    EXPECT_TRUE(image);
    return image;
}

struct box {
    // The box starts inside out, so the first dark pixel found sets all four sides. With no dark
    // pixel, left stays at 1 << 30 and right at -1, which tells an empty area from a one-pixel
    // one.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Both corners belong to the searched area, and the result is in image coordinates, not relative
// to x0 and y0.
box dark_box(gdImagePtr image, int x0, int y0, int x1, int y1) {
    box b;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (is_dark(image, x, y)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Stretches a line of modules in place: "01" with times 3 gives "000111", not "010101". This is
// how a row looks when one module is several pixels wide.
std::string repeat_each(const std::string& modules, int times) {
    std::string out;
    for (char m : modules) out.append(static_cast<std::size_t>(times), m);
    return out;
}

struct ean13_layout {
    const char* name;
    args options;
    int height;       // 16 rows of bars, and the caption band
    // The 0 also serves as the flag that ends the test before its caption checks.
    int caption_top;  // first caption row, or 0 for none
};

// The worked case: 95 modules, one unit of margin before, two after, a
// 16-pixel bar, a 14-pixel band for the 6 x 13 caption font, 98 x 30 in all.
const ean13_layout ean13_layouts[] = {
    {"caption_font_2", {"-C", "2"}, 30, 18},
    {"no_caption", {}, 16, 0},
};

class ean13_image_layout : public testing::TestWithParam<ean13_layout> {};

// Checks one layout from the PNG header inward: size and palette first, then the rows of bars, the
// palette index of the bars, and last the caption. The header and the decoded image are asserted
// before use, since the later steps read through them.
TEST_P(ean13_image_layout, has_its_bars_margins_palette_and_caption_in_place) {
    const ean13_layout& l = GetParam();
    args arguments = {"-JAN", ean13_data, "-PNG"};
    arguments.insert(arguments.end(), l.options.begin(), l.options.end());
    const program_run run = drawn(arguments);
    const auto header = read_png_header(run.out);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 98);
    EXPECT_EQ(header->height, l.height);
    // Colour type 3 is PNG's indexed colour. The palette checks below depend on it, because they
    // compare pixel values as palette indexes.
    EXPECT_EQ(header->colour_type, 3);
    EXPECT_EQ(header->bit_depth, 8);
    EXPECT_EQ(header->palette_entries, 32);  // white, 30 bars, the caption's, drawn or not
    EXPECT_EQ(header->interlace, 0);
    EXPECT_FALSE(header->has_transparency);

    const barimg::image_ptr image = load_image(run.out);
    ASSERT_TRUE(image);
    // With a caption the bars reach one row into the band: min(16, 29) = 16, so rows 0 to 16 are
    // read. Without one the image ends at row 15, and min(16, 15) keeps the loop inside it.
    for (int y = 0; y <= std::min(16, l.height - 1); ++y)
        EXPECT_EQ(sample_line(image.get(), 0, y, 1, 0, 98), "0" + ean13_modules + "00") << y;
    // Each bar holds its own palette entry, in drawing order.
    int bar = 0;
    for (std::size_t i = 0; i < ean13_modules.size(); ++i) {
        if (ean13_modules[i] != '1') continue;
        // A bar starts where a dark module follows a light one or opens the symbol; wider bars
        // keep the same number. The modules begin "101", so module 0 is bar 1 and module 2 is bar
        // 2. Counting starts at 1 because entry 0 is the white background.
        if (i == 0 || ean13_modules[i - 1] == '0') ++bar;
        // Module i lies in column i + 1, after the single margin column. Row 5 is simply a row
        // inside the bars.
        EXPECT_EQ(gdImageGetPixel(image.get(), static_cast<int>(i) + 1, 5), bar);
    }
    // Two bars in each of the three guards and two in each of the twelve drawn digits: 6 + 24 =
    // 30. The thirteenth digit has no bars of its own.
    EXPECT_EQ(bar, 30);
    if (!l.caption_top) return;
    // A light line between bars and caption; the caption centred in its
    // 78 pixels and drawn in the last palette entry.
    EXPECT_EQ(sample_line(image.get(), 0, 17, 1, 0, 98), std::string(98, '0'));
    const box caption = dark_box(image.get(), 0, l.caption_top, 97, l.height - 1);
    // Thirteen characters of 6 pixels take 78 columns, and (98 - 78) / 2 = 10, so the caption may
    // use columns 10 to 87. The glyphs need not touch the edges of their cells, hence bounds and
    // not equality.
    EXPECT_GE(caption.left, 10);
    EXPECT_LE(caption.right, 10 + 78 - 1);
    EXPECT_GE(caption.top, l.caption_top);
    for (int y = l.caption_top; y < l.height; ++y)
        for (int x = 0; x < 98; ++x)
            if (is_dark(image.get(), x, y)) {
                // Entry 31 is the last of the 32, after white and the 30 bars. ASSERT stops at the
                // first wrong pixel, which keeps a wrong colour from being reported once for every
                // dark pixel of the caption.
                ASSERT_EQ(gdImageGetPixel(image.get(), x, y), 31) << x << "," << y;
            }
}

INSTANTIATE_TEST_SUITE_P(worked_case, ean13_image_layout, testing::ValuesIn(ean13_layouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ean13_image, vertical_orientations_run_the_modules_up_or_down) {
    const std::string margins_then_modules = "0" + ean13_modules + "00";
    {
        // Turning the symbol swaps the sides: 98 x 16 becomes 16 x 98. The sizes are asserted
        // before the columns are sampled.
        const barimg::image_ptr up = drawn_image({"-JAN", ean13_data, "-PNG", "-V1"});
        ASSERT_EQ(gdImageSX(up.get()), 16);
        ASSERT_EQ(gdImageSY(up.get()), 98);
        // Bottom up: first module on row 97, the last on row 3, rows 0 to 2 light.
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(sample_line(up.get(), x, 97, 0, -1, 95), ean13_modules) << x;
        EXPECT_EQ(sample_line(up.get(), 0, 0, 0, 1, 3), "000");
        // Three pixels per module: the modules shift by one pixel, leaving
        // two light rows below the first and seven above the last.
        const barimg::image_ptr wide = drawn_image({"-JAN", ean13_data, "-PNG", "-V1", "-D", "3"});
        ASSERT_EQ(gdImageSY(wide.get()), 3 * 98);
        // The samples add up to the full height: 2 + 3 x 95 + 7 = 294. The numbers fit a pixel at
        // column x of the horizontal image landing on row height - x: column 3 goes to row 291,
        // below which rows 292 and 293 stay light. At one pixel per module the same rule puts
        // column 1 on row 97.
        EXPECT_EQ(sample_line(wide.get(), 4, 3 * 98 - 1, 0, -1, 3 * 98),
                  "00" + repeat_each(ean13_modules, 3) + std::string(7, '0'));
    }
    {
        const barimg::image_ptr down = drawn_image({"-JAN", ean13_data, "-PNG", "-V2"});
        ASSERT_EQ(gdImageSX(down.get()), 16);
        ASSERT_EQ(gdImageSY(down.get()), 98);
        // Read downward, a column equals a row of the horizontal image, margins included, so the
        // whole height can be compared in one string.
        for (int x = 0; x < 16; ++x) EXPECT_EQ(sample_line(down.get(), x, 0, 0, 1, 98), margins_then_modules) << x;
    }
}

TEST(ean13_image, vertical_caption_reads_upward_beside_the_bars) {
    const barimg::image_ptr image = drawn_image({"-JAN", ean13_data, "-PNG", "-V2", "-C", "2"});
    ASSERT_EQ(gdImageSX(image.get()), 30);
    ASSERT_EQ(gdImageSY(image.get()), 98);
    // The band lies to the right of the bars. The search starts at column 17, which must stay
    // light just as row 17 does in the horizontal image.
    const box caption = dark_box(image.get(), 17, 0, 29, 97);
    EXPECT_GE(caption.left, 18);
    // The horizontal span of columns 10 to 87, turned to read upward, becomes rows 98 - 10 = 88
    // down to 98 - 87 = 11.
    EXPECT_GE(caption.top, 11);
    EXPECT_LE(caption.bottom, 88);
    EXPECT_EQ(sample_line(image.get(), 17, 0, 0, 1, 98), std::string(98, '0'));
}

TEST(ean13_image, a_wider_caption_widens_the_image_but_keeps_the_bars_in_place) {
    // 13 characters of the 9 x 15 font need 117 pixels, more than 98.
    const barimg::image_ptr image = drawn_image({"-JAN", ean13_data, "-PNG", "-C", "5"});
    ASSERT_EQ(gdImageSX(image.get()), 117);
    ASSERT_EQ(gdImageSY(image.get()), 16 + 17);
    // The extra width goes to the right: 1 light column, 95 modules and 21 light columns make 117.
    // Centring the bars in the wider image would shift the modules and fail here.
    EXPECT_EQ(sample_line(image.get(), 0, 0, 1, 0, 117), "0" + ean13_modules + std::string(21, '0'));
    // The caption fills the width, so it starts at column 0; the first glyph may leave one column
    // of its cell blank. An empty band would fail too, as its left side stays at 1 << 30.
    EXPECT_LE(dark_box(image.get(), 0, 18, 116, 32).left, 1);
}

struct caption_font_case {
    int font;
    int band;
    int char_width;
};

TEST(caption_fonts, each_reserves_the_measures_of_the_font_it_draws) {
    // Rows hold the font number, the height the band adds and the width of a character. Fonts 0
    // and 6 lie just outside the valid range and must draw no caption, which the zeros express.
    const caption_font_case fonts[] = {{1, 10, 5}, {2, 14, 6}, {3, 15, 7}, {4, 18, 8}, {5, 17, 9}, {6, 0, 0}, {0, 0, 0}};
    for (const auto& f : fonts) {
        const barimg::image_ptr image = drawn_image({"-EAN", "96385074", "-PNG", "-C", std::to_string(f.font)});
        const int symbol = 70;  // 67 modules and 3 units of margin
        // Only font 5 outgrows the symbol: 8 x 9 = 72 against 70. Font 4 needs 64 and leaves the
        // width alone.
        EXPECT_EQ(gdImageSX(image.get()), std::max(symbol, 8 * f.char_width)) << f.font;
        EXPECT_EQ(gdImageSY(image.get()), 16 + f.band) << f.font;
        if (f.band == 0) continue;
        // Eight glyphs advance by the reserved width: the last one lies in the
        // last reserved cell, and none passes the caption's centred span.
        const int width = gdImageSX(image.get()), span = 8 * f.char_width, x = (width - span) / 2;
        const box caption = dark_box(image.get(), 0, 18, width - 1, gdImageSY(image.get()) - 1);
        EXPECT_GE(caption.left, x) << f.font;
        EXPECT_LT(caption.right, x + span) << f.font;
        // For font 1 the span is 40 and x is (70 - 40) / 2 = 15, so the caption covers columns 15
        // to 54 and its last cell starts at 50. A font drawn narrower than the width reserved for
        // it would end before that cell.
        EXPECT_GE(caption.right, x + span - f.char_width) << f.font;
    }
}

TEST(pixel_unit, width_class_and_unit_width_multiply_for_the_ean_family) {
    // Three pixels per module: margins of 3 and 6.
    const barimg::image_ptr three = drawn_image({"-JAN", ean13_data, "-PNG", "-W", "3"});
    ASSERT_EQ(gdImageSX(three.get()), 3 * 98);
    // The margins are stretched along with the modules, so the whole 98-unit line is repeated and
    // not just the symbol.
    EXPECT_EQ(sample_line(three.get(), 0, 0, 1, 0, 3 * 98), repeat_each("0" + ean13_modules + "00", 3));
    // The factors multiply: 3 x 2 = 6 pixels per module.
    const barimg::image_ptr six = drawn_image({"-JAN", ean13_data, "-PNG", "-W", "3", "-D", "2"});
    ASSERT_EQ(gdImageSX(six.get()), 6 * 98);
    EXPECT_EQ(sample_line(six.get(), 0, 0, 1, 0, 6 * 98), repeat_each("0" + ean13_modules + "00", 6));
}

TEST(output_forms, one_bit_png_has_two_entries_and_black_bars) {
    const program_run run = drawn({"-JAN", ean13_data, "-PNG1", "-C", "2"});
    const auto header = read_png_header(run.out);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bit_depth, 1);
    // With two entries the bars and the caption can no longer have palette entries of their own,
    // so this form is checked by darkness and not by index.
    EXPECT_EQ(header->palette_entries, 2);
    const barimg::image_ptr image = load_image(run.out);
    EXPECT_EQ(sample_line(image.get(), 0, 3, 1, 0, 98), "0" + ean13_modules + "00");
    // If the caption were lost, the box would stay empty and its right side would be -1.
    EXPECT_GT(dark_box(image.get(), 0, 18, 97, 29).right, 0);  // the caption survives the cut palette
}

TEST(output_forms, png_bit_depth_follows_the_palette_size) {
    // UPC-E has 17 dark runs: 19 entries, 8 bits. Industrial 2 of 5 "1" has
    // eleven bars (start 3, digit 5, stop 3): 13 entries, 4 bits.
    const auto upce = read_png_header(drawn({"-JAN", "0123456", "-PNG"}).out);
    // The 17 runs are 2 in the start guard, 2 in each of six digits and 3 in the end guard.
    EXPECT_EQ(upce->palette_entries, 2 + 17);
    // PNG palette indexes take 1, 2, 4 or 8 bits. Four bits reach 16 entries: too few for these
    // 19, enough for the 13 below.
    EXPECT_EQ(upce->bit_depth, 8);
    const auto industrial25 = read_png_header(drawn({"-I25", "1", "-PNG"}).out);
    EXPECT_EQ(industrial25->palette_entries, 2 + 11);
    EXPECT_EQ(industrial25->bit_depth, 4);
}

TEST(output_forms, jpeg_is_baseline_three_components_at_the_image_size) {
    const program_run run = drawn({"-JAN", ean13_data, "-C", "2"});
    ASSERT_EQ(run.out.substr(0, 2), "\xff\xd8");
    // FF C0 opens a baseline frame header and FF C2 a progressive one. Searching the whole output
    // works because JPEG follows an FF byte inside compressed data with 00 or a restart marker, so
    // neither pair turns up there.
    const std::size_t sof = run.out.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);                 // baseline, not progressive
    EXPECT_EQ(run.out.find("\xff\xc2"), std::string::npos);
    // The component count follows the marker (2 bytes), segment length (2), sample precision (1),
    // height (2) and width (2), which puts it at offset 9.
    EXPECT_EQ(static_cast<unsigned char>(run.out[sof + 9]), 3);  // components
    const barimg::image_ptr image = load_image(run.out);
    EXPECT_EQ(gdImageSX(image.get()), 98);
    EXPECT_EQ(gdImageSY(image.get()), 30);
    // Columns 0 and 1 are the margin and the first bar. JPEG keeps no palette and changes colours
    // slightly, so only dark against light is compared.
    EXPECT_TRUE(is_dark(image.get(), 1, 8));
    EXPECT_FALSE(is_dark(image.get(), 0, 8));
}

struct format_case {
    const char* name;
    args arguments;
    const char* signature;  // leading bytes of what is written
};

TEST(options, letter_case_later_options_and_value_quirks) {
    const format_case cases[] = {
        {"jpeg_by_default", {"-JAN", ean13_data}, "\xff\xd8"},
        {"lower_case_png", {"-jan", ean13_data, "-png"}, "\x89PNG"},
        {"mixed_case_png1", {"-Ean", ean13_data, "-Png1"}, "\x89PNG"},
        {"png_then_jpg", {"-JAN", ean13_data, "-PNG", "-jpg"}, "\xff\xd8"},
        {"jpeg_then_png", {"-JAN", ean13_data, "-JPEG", "-PNG"}, "\x89PNG"},
        // "-C" takes "-PNG" as its value (no digits: no caption), so the JPEG default stays.
        {"caption_swallows_png", {"-JAN", ean13_data, "-C", "-PNG"}, "\xff\xd8"},
        {"stray_arguments_skipped", {"42", "-JAN", ean13_data, "stray", "-PNG", "7"}, "\x89PNG"},
    };
    for (const auto& c : cases) {
        // The program is run directly, not through drawn, so that a failure carries the name of
        // its case.
        const program_run run = run_barimg(c.arguments);
        EXPECT_EQ(run.exit_status, 0) << c.name;
        EXPECT_EQ(run.out.substr(0, std::string(c.signature).size()), c.signature) << c.name;
    }
    const auto swallowed = load_image(drawn({"-JAN", ean13_data, "-C", "-PNG"}).out);
    EXPECT_EQ(gdImageSY(swallowed.get()), 16);  // no caption band
}

TEST(options, the_last_orientation_and_symbology_win) {
    const barimg::image_ptr v2 = drawn_image({"-JAN", ean13_data, "-PNG", "-V1", "-V2"});
    EXPECT_EQ(sample_line(v2.get(), 0, 0, 0, 1, 98), "0" + ean13_modules + "00");
    // The second symbology option replaces the first one's data, check digit included.
    const barimg::image_ptr replaced = drawn_image({"-JANC", "490123456789", "-EAN", "96385074", "-PNG"});
    EXPECT_EQ(gdImageSX(replaced.get()), 70);
    // Eleven digits are rejected only if the check digit setting of -JANC is dropped along with
    // its data. Were it kept, a twelfth digit would be added, and twelve digits are a valid
    // length.
    EXPECT_EQ(run_barimg({"-JANC", "490123456789", "-JAN", "49012345678"}).exit_status, 1);
}

TEST(options, width_class_must_be_1_to_6) {
    // "x" holds no digits and reads as 0. The last two values do not fit a 32-bit int, and the
    // last not even 64 bits; they must be rejected and not wrap into the range 1 to 6.
    for (const char* w : {"0", "7", "-1", "x", "2147483648", "99999999999999999999"})
        EXPECT_EQ(run_barimg({"-JAN", ean13_data, "-W", w}).exit_status, 1) << w;
    const barimg::image_ptr six = drawn_image({"-JAN", ean13_data, "-W", "6", "-PNG"});
    EXPECT_EQ(gdImageSX(six.get()), 6 * 98);
    // atoi's reading: white space and a sign before the digits, anything after them ignored.
    EXPECT_EQ(gdImageSX(drawn_image({"-JAN", ean13_data, "-W", " +2x", "-PNG"}).get()), 2 * 98);
}

TEST(options, check_digit_is_appended_before_the_length_is_judged) {
    const struct {
        const char* data;
        int width;  // 0: rejected
    } cases[] = {{"490123456789", 98}, {"03600029145", 98}, {"9638507", 70}, {"012345", 54},
                 {"4901234567894", 0}, {"12345", 0}};
    // The length counts after the digit is added: 12 + 1 = 13 and 11 + 1 = 12 both give 98 pixels,
    // 7 + 1 = 8 gives 70 and 6 + 1 = 7 gives 54. The rejected ones end up with 14 and 6 digits.
    for (const auto& c : cases) {
        const program_run run = run_barimg({"-JANC", c.data, "-PNG"});
        if (c.width == 0) {
            EXPECT_EQ(run.exit_status, 1) << c.data;
            continue;
        }
        ASSERT_EQ(run.exit_status, 0) << c.data;
        EXPECT_EQ(gdImageSX(load_image(run.out).get()), c.width) << c.data;
    }
}

TEST(options, caption_shows_the_data_with_its_check_digit) {
    // Same caption either way: 13 characters of font 1, centred alike.
    const auto given = drawn({"-JAN", ean13_data, "-PNG", "-C", "1"}).out;
    const auto computed = drawn({"-JANC", "490123456789", "-PNG", "-C", "1"}).out;
    // Comparing the whole output covers bars and caption at once. Had the caption shown only the
    // twelve digits typed, it would be shorter and centred elsewhere.
    EXPECT_EQ(given, computed);
}

TEST(web_header, precedes_the_image_with_web) {
    const struct {
        args arguments;
        std::string header;
    } cases[] = {
        {{"-JAN", ean13_data, "-WEB"}, "Content-type: image/jpeg\n\n"},
        {{"-JAN", ean13_data, "-web", "-PNG"}, "Content-type: image/png\n\n"},
        {{"-JAN", ean13_data, "-WEB", "-PNG1"}, "Content-type: image/png\n\n"},
    };
    for (const auto& c : cases) {
        const program_run run = drawn(c.arguments);
        ASSERT_EQ(run.out.substr(0, c.header.size()), c.header);
        EXPECT_TRUE(load_image(run.out.substr(c.header.size())));
    }
    const std::string plain = drawn({"-JAN", ean13_data, "-PNG"}).out;
    // Here -WEB comes after the format option, while a case above has it before. The header names
    // the format finally chosen in both orders, and the image bytes after it are unchanged.
    EXPECT_EQ(drawn({"-JAN", ean13_data, "-PNG", "-WEB"}).out, "Content-type: image/png\n\n" + plain);
}

TEST(output_file, receives_the_image_and_leaves_standard_output_empty) {
    scratch_dir dir;
    const std::string plain = drawn({"-JAN", ean13_data, "-PNG"}).out;
    const program_run run = run_barimg({"-JAN", ean13_data, "-PNG", "-O", dir.path("a.png")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_file(dir.path("a.png")), plain);

    // With -WEB the header goes into the file, before the image.
    EXPECT_EQ(run_barimg({"-WEB", "-O", dir.path("b.png"), "-JAN", ean13_data, "-PNG"}).exit_status, 0);
    EXPECT_EQ(read_file(dir.path("b.png")), "Content-type: image/png\n\n" + plain);
}

TEST(output_file, only_the_last_o_is_written) {
    scratch_dir dir;
    const program_run run =
        run_barimg({"-O", dir.path("first"), "-JAN", ean13_data, "-O", dir.path("second"), "-PNG"});
    EXPECT_EQ(run.exit_status, 0);
    // An earlier -O must not leave even an empty file behind, so its path may not be created while
    // the options are still being read.
    EXPECT_FALSE(file_exists(dir.path("first")));
    EXPECT_TRUE(load_image(read_file(dir.path("second"))));
}

// What -O finds, and what is there after a run that succeeds or is rejected.
enum class target { existing_file, new_file, symlink, dev_null, missing_directory, unwritable_directory, full_disk };

struct output_case {
    const char* name;
    target kind;
};

const output_case output_cases[] = {
    {"existing_file", target::existing_file},
    {"new_file", target::new_file},
    {"symlink", target::symlink},
    {"dev_null", target::dev_null},
    // A file that cannot be opened rejects the run.
    {"missing_directory", target::missing_directory},
    {"unwritable_directory", target::unwritable_directory},
    {"full_disk", target::full_disk},
};


class output_file_target : public testing::TestWithParam<output_case> {};

TEST_P(output_file_target, is_replaced_whole_or_left_as_it_was) {
    // Both runs meet the same starting state, because the scratch directory and its files are made
    // anew in each pass.
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "a run that draws" : "a run that is rejected");
        const output_case& c = GetParam();
        scratch_dir dir;
        const std::string old_bytes = "previous contents";
        std::string path = dir.path("label.png");
        std::vector<std::string> before = {};
        switch (c.kind) {
        case target::existing_file:
            write_file(path, old_bytes);
            // Mode 640 differs from the 644 that a new file gets under the common umask 022, so a
            // replacement that lost the old file's mode would show.
            ASSERT_EQ(run_program("chmod", {"640", path}).exit_status, 0);
            before = {"label.png"};
            break;
        case target::symlink:
            write_file(dir.path("real.png"), old_bytes);
            // The link is relative and resolves within the scratch directory. It must still point
            // to real.png afterwards, while the image goes into that file.
            ASSERT_EQ(run_program("ln", {"-s", "real.png", path}).exit_status, 0);
            before = {"label.png", "real.png"};
            break;
        case target::dev_null:
            path = "/dev/null";
            break;
        case target::missing_directory:
            path = dir.path("no/such/dir/label.png");
            break;
        case target::unwritable_directory:
            path = "/proc/barimg-label.png";  // not even root may create files there
            break;
        case target::full_disk:
            // This Linux device can be opened, but writing to it fails for lack of space, so the
            // error comes later than for the two directory cases.
            path = "/dev/full";
            break;
        case target::new_file:
            break;
        }
        // Three digits are no valid length, so the second pass is rejected for its data, whatever
        // the target is.
        const program_run run = run_barimg({"-JAN", accepted ? ean13_data : "123", "-PNG", "-O", path});
        const bool writable = c.kind != target::missing_directory && c.kind != target::unwritable_directory &&
                              c.kind != target::full_disk;
        EXPECT_EQ(run.exit_status, accepted && writable ? 0 : 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");

        std::vector<std::string> after = before;
        // Only here does a run add a name to the scratch directory. The other targets either exist
        // already, lie outside it or cannot be created.
        if (c.kind == target::new_file && accepted) after = {"label.png"};
        EXPECT_EQ(directory_entries(dir.path("")), after) << "no temporary file is left, no file is made in vain";
        if (c.kind == target::unwritable_directory) {
            EXPECT_FALSE(file_exists(path));
        }
        // /dev/null takes the image and the run succeeds, but there is nothing to read back, so it
        // does not count as replaced.
        const bool replaced = accepted && writable && c.kind != target::dev_null;
        const std::string image_path = c.kind == target::symlink ? dir.path("real.png") : path;
        if (c.kind == target::existing_file || c.kind == target::symlink) {
            // One comparison serves both passes: the old bytes must be gone after a run that
            // draws, and still there after a rejected one.
            EXPECT_EQ(replaced, read_file(image_path) != old_bytes);
        }
        if (replaced) {
            EXPECT_TRUE(load_image(read_file(image_path)));
        }
        if (c.kind == target::existing_file) {
            EXPECT_EQ(run_program("stat", {"-c", "%a", path}).out, "640\n") << "the file keeps its permission bits";
        }
        if (c.kind == target::symlink) {
            EXPECT_EQ(run_program("readlink", {path}).out, "real.png\n") << "the link stays a link";
        }
    }
}

// gtest builds the test name from the case's name, so names must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(targets, output_file_target, testing::ValuesIn(output_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(output_file, a_failed_write_leaves_the_old_file_and_no_temporary) {
    // A file size limit makes the write fail part way, as a full disk does.
    scratch_dir dir;
    write_file(dir.path("label.png"), "previous contents");
    // By default, exceeding the limit kills the process with SIGXFSZ. The empty trap makes the
    // shell ignore that signal, the setting survives exec, and the program sees a failed write
    // instead. BARIMG_PROGRAM arrives as $0 and the options as "$@", so no quoting is needed. At
    // 392 x 2000 pixels the image is meant to outgrow the limit.
    const program_run run = run_program(
        "sh", {"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"", BARIMG_PROGRAM, "-JAN", ean13_data, "-PNG",
               "-H", "2000", "-D", "4", "-O", dir.path("label.png")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(read_file(dir.path("label.png")), "previous contents");
    EXPECT_EQ(directory_entries(dir.path("")), std::vector<std::string>{"label.png"});
}

TEST(output_file, a_closed_pipe_is_exit_status_1) {
    // `head -c 1` reads one byte and goes away; the rest of a large image meets a closed pipe.
    // A JPEG of some megabytes does not fit the pipe's buffer.
    const program_run status = run_program(
        "bash", {"-c", "\"$0\" \"$@\" | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}", BARIMG_PROGRAM, "-JAN",
                 ean13_data, "-JPG", "-H", "6000", "-D", "40"});
    EXPECT_EQ(status.out, "1\n") << "not 141, death by SIGPIPE";
}

struct rejection_case {
    const char* name;
    args arguments;
};

TEST(rejections, exit_1_and_write_nothing) {
    // Most cases break a single rule. The letter and the space keep the right length, so only the
    // character is wrong. -D 700 gives 98 x 700 = 68600 pixels on a side; 9800 x 4000 is 39.2
    // million pixels, over 33554432, though both sides are allowed. A bar of 65500 is accepted
    // alone, but font 1 adds 10 rows. The huge unit width times 6 exceeds a 32-bit int and must be
    // rejected, not wrapped.
    const rejection_case cases[] = {
        {"no_argument", {}},
        {"no_symbology", {"-PNG", "-C", "2", "-W", "1"}},
        {"eleven_digits", {"-JAN", "49012345678"}},
        {"fourteen_digits", {"-JAN", "49012345678945"}},
        {"thirteen_digits_with_check", {"-JANC", "4901234567894"}},
        {"empty_data", {"-JAN", "", "-PNG"}},
        {"letter_in_ean13", {"-JAN", "490123456789X"}},
        {"space_in_ean8", {"-EAN", "9638507 "}},
        {"upce_number_system_5", {"-UPC", "5123456"}},
        {"width_class_0", {"-JAN", ean13_data, "-W", "0"}},
        {"width_class_7", {"-JAN", ean13_data, "-W", "7"}},
        {"data_option_last", {"-PNG", "-JAN"}},
        {"width_option_last", {"-JAN", ean13_data, "-W"}},
        {"height_option_last", {"-JAN", ean13_data, "-H"}},
        {"unit_option_last", {"-JAN", ean13_data, "-D"}},
        {"caption_option_last", {"-JAN", ean13_data, "-C"}},
        {"output_option_last", {"-JAN", ean13_data, "-O"}},
        {"unit_width_0", {"-JAN", ean13_data, "-D", "0"}},
        {"unit_width_negative", {"-JAN", ean13_data, "-D", "-3"}},
        {"bar_height_0", {"-JAN", ean13_data, "-H", "0"}},
        {"bar_height_negative", {"-JAN", ean13_data, "-H", "-16"}},
        {"side_over_65500", {"-JAN", ean13_data, "-D", "700"}},
        {"pixels_over_2_to_25", {"-JAN", ean13_data, "-D", "100", "-H", "4000"}},
        {"bar_height_over_65500", {"-JAN", ean13_data, "-H", "65500", "-C", "1"}},
        {"unit_width_huge", {"-JAN", ean13_data, "-D", "2147483647", "-W", "6"}},
        {"long_data", {"-JAN", std::string(5000, '1')}},
    };
    for (const auto& c : cases) {
        const program_run run = run_barimg(c.arguments);
        EXPECT_EQ(run.exit_status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        // A rejection prints no message, so the exit status is the only sign a caller gets.
        EXPECT_EQ(run.err, "") << c.name;
    }
}

TEST(rejections, limits_admit_the_largest_images) {
    // 98 x 65500: the longest side allowed, 6.4 million pixels.
    const program_run tall = run_barimg({"-JAN", ean13_data, "-H", "65500", "-PNG1"});
    EXPECT_EQ(tall.exit_status, 0);
    const auto header = read_png_header(tall.out);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->height, 65500);
}

}  // namespace
