// Add-ons, ISBN, ISSN, ITF-14 and the retail layout through the built
// program: what it refuses, and the geometry of what it draws read back
// from the pixels.
#include <gtest/gtest.h>

#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

// A failed run is only recorded here, because gtest's ASSERT macros need a function that returns
// void. The output is then loaded anyway, so a test should check the pointer before it reads
// pixels.
barimg::image_ptr drawn(const args& arguments) {
    const program_run run = run_barimg(arguments);
    EXPECT_EQ(run.exit_status, 0);
    return load_image(run.out);
}

// Each dark pixel adds 1 whatever its colour, so two images can be compared by the amount of ink
// alone, wherever the ink lies.
long long dark_pixels(gdImagePtr image) {
    long long dark = 0;
    for (int y = 0; y < gdImageSY(image); ++y)
        for (int x = 0; x < gdImageSX(image); ++x) dark += is_dark(image, x, y);
    return dark;
}

// Rows down from the top that column x is dark for, from its first dark row.
int dark_run_down(gdImagePtr image, int x, int& first) {
    // In a column with no dark pixel this walks to the image height, and the result is 0. Callers
    // therefore tell an empty column by the zero length, not by first.
    first = 0;
    while (first < gdImageSY(image) && !is_dark(image, x, first)) ++first;
    // Only the first run is measured. A digit below a bar, with a light row between, does not add
    // to the bar's length, and text above a bar hides the bar.
    int y = first;
    while (y < gdImageSY(image) && is_dark(image, x, y)) ++y;
    return y - first;
}

// One refused command line without its output format, which the test appends. reason is the text
// the CGI program must give; the command line program is checked only for its status and its empty
// output.
struct refusal_case {
    const char* name;
    args arguments;
    const char* reason;
};

// The check digits in the reasons can be worked by hand. ISBN 410109205 weighted 10 down to 2
// gives 40+9+7+45+8+10 = 119, which needs 2 more to reach a multiple of 11. 080442957 gives 199
// and needs 10, written X. ITF-14 1540014128876 weighted 3 and 1 in turn gives 75+22 = 97, so 3.
// The addon_main and addon_upce rows pin that an add-on does not bypass the checks of the main
// symbol.
const refusal_case refusals[] = {
    {"addon_on_ean8", {"-EAN", "96385074+12"}, "an EAN-8 takes no add-on"},
    {"addon_of_three", {"-JAN", "4901234567894+123"}, "an EAN/UPC add-on after + must be 2 or 5 digits"},
    {"addon_of_one", {"-UPC", "036000291452+1"}, "an EAN/UPC add-on after + must be 2 or 5 digits"},
    {"addon_empty", {"-JAN", "4901234567894+"}, "an EAN/UPC add-on after + must be 2 or 5 digits"},
    {"addon_letters", {"-JAN", "4901234567894+1A"}, "an EAN/UPC add-on after + must be 2 or 5 digits"},
    {"addon_twice", {"-JAN", "4901234567894+12+34"}, "an EAN/UPC add-on after + must be 2 or 5 digits"},
    {"addon_main_check_kept", {"-JAN", "4901234567890+12"}, "the check digit of 490123456789 is 4"},
    {"addon_upce_kept", {"-UPC", "0751163+12"},
     "UPC-E 0751163 is no UPC-A number zero-suppressed: with the last digit 3, the third digit must be 3 to 9"},
    {"isbn13_wrong_check", {"-ISBN", "978-4-10-109205-1"}, "the ISBN check digit of 978410109205 is 8"},
    {"isbn10_wrong_check", {"-ISBN", "4-10-109205-3"}, "the ISBN check digit of 410109205 is 2"},
    {"isbn10_x_expected", {"-ISBN", "0-8044-2957-1"}, "the ISBN check digit of 080442957 is X"},
    {"isbn13_not_bookland", {"-ISBN", "4901234567894"}, "an ISBN-13 begins with 978 or 979"},
    {"ismn_is_no_isbn", {"-ISBN", "9790201616223"}, "979-0 begins an ISMN, not an ISBN"},
    {"isbn_length", {"-ISBN", "978-4-10-10920"},
     "an ISBN must be 10 or 13 digits (an ISBN-10 may end in X), hyphens or spaces between them"},
    {"isbn_doubled_hyphen", {"-ISBN", "4--10-109205-2"},
     "an ISBN must be 10 or 13 digits (an ISBN-10 may end in X), hyphens or spaces between them"},
    {"isbn_x_inside", {"-ISBN", "4X01092052"},
     "an ISBN must be 10 or 13 digits (an ISBN-10 may end in X), hyphens or spaces between them"},
    {"isbn_bad_addon", {"-ISBN", "978-4-10-109205-8+5249"}, "an EAN/UPC add-on after + must be 2 or 5 digits"},
    {"issn_wrong_check", {"-ISSN", "0317-8472"}, "the ISSN check digit of 0317847 is 1"},
    {"issn_length", {"-ISSN", "0317-847"},
     "an ISSN must be 8 characters (7 digits and a check digit or X), optionally a 2-digit variant"},
    {"issn_variant_of_one", {"-ISSN", "0317-8471-5"},
     "an ISSN must be 8 characters (7 digits and a check digit or X), optionally a 2-digit variant"},
    {"itf14_wrong_check", {"-ITF14", "15400141288760"}, "the check digit of 1540014128876 is 3"},
    {"itf14_length", {"-ITF14", "1540014128876"}, "ITF-14 data must be 14 digits, the last the check digit"},
    {"itf14_letters", {"-ITF14", "1540014128876A"}, "ITF-14 data must be 14 digits, the last the check digit"},
    {"itf14c_length", {"-ITF14C", "15400141288763"}, "ITF-14 data must be 13 digits before its check digit"},
    {"bearer_not_a_number", {"-ITF14", "15400141288763", "-BEARER", "x"},
     "the bearer bars (-BEARER) must be 0 to 100 modules thick"},
    {"bearer_too_thick", {"-ITF14", "15400141288763", "-BEARER", "101"},
     "the bearer bars (-BEARER) must be 0 to 100 modules thick"},
};

class refused : public testing::TestWithParam<refusal_case> {};

// Sends the same arguments down both routes, argv for the command line program and QUERY_STRING
// for the CGI one, so a row proves that both refuse it.
TEST_P(refused, exits_1_writes_nothing_and_gives_the_reason_on_the_web) {
    args arguments = GetParam().arguments;
    arguments.push_back("-PNG");
    const program_run run = run_barimg(arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    std::string query;
    for (const std::string& a : arguments) {
        std::string encoded;
        // A bare + in a query string conventionally stands for a space, so an add-on's + has to
        // travel as %2B. Nothing else is encoded: a new row holding a space, & or % would need
        // more than this.
        for (char c : a) encoded += c == '+' ? std::string("%2B") : std::string(1, c);
        // Arguments are joined by &, with none before the first. The row addon_on_ean8 becomes
        // -EAN&96385074%2B12&-PNG.
        query += (query.empty() ? "" : "&") + encoded;
    }
    const std::vector<std::string> environment = {"QUERY_STRING=" + query};
    EXPECT_EQ(run_program(BARIMG_CGI_PROGRAM, {}, &environment).out, cgi_refusal(GetParam().reason));
}

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(table, refused, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Each main symbol with its digits in the retail layout: the guard bars
// (UPC-A: with its first and last characters) are exactly 5 modules longer
// than the others, at every module size, and nothing else differs in length.
struct member_case {
    const char* name;
    args symbol;
    int long_bars;  // dark runs drawn longer: guards, and UPC-A's outer characters
};

// EAN-13 and EAN-8 have a start, a centre and an end guard of two bars each, 6 in all. UPC-E has
// no centre guard and ends in three bars, so 2 + 3 = 5. UPC-A has 6 guard bars and 4 in its outer
// characters, 10.
const member_case members[] = {
    {"ean13", {"-JAN", "4901234567894"}, 6},
    {"upca", {"-UPC", "036000291452"}, 4 + 2 + 2 + 2},  // guards, and the 0 and 2 (two bars each)
    {"ean8", {"-EAN", "96385074"}, 6},
    {"upce", {"-UPC", "0123456"}, 5},
};

class retail_member : public testing::TestWithParam<member_case> {};


// Walks the columns from left to right, measures the bar that starts at the top row of each, and
// counts the long bars as groups of neighbouring columns.
TEST_P(retail_member, guards_are_five_modules_longer) {
    for (const args& size : {args{"-D", "1"}, args{"-D", "2"}, args{"-D", "3", "-W", "2"}}) {
        args arguments = GetParam().symbol;
        arguments.insert(arguments.end(), size.begin(), size.end());
        arguments.insert(arguments.end(), {"-RETAIL", "-C", "1", "-H", "30", "-PNG"});
        const barimg::image_ptr image = drawn(arguments);
        ASSERT_TRUE(image);
        // The width of a module in pixels is -D times -W where -W is given. For -D 3 -W 2 it is 6,
        // so a long bar must be 30 + 5 * 6 = 60 rows against 30 for the others.
        const int module = std::stoi(size[1]) * (size.size() > 2 ? std::stoi(size[3]) : 1);
        int long_runs = 0, previous = 0;
        for (int x = 0; x < gdImageSX(image.get()); ++x) {
            int first = 0;
            const int run = dark_run_down(image.get(), x, first);
            // Bars start at row 0 here, so a column whose first dark pixel lies lower holds only a
            // digit beside the bars. Resetting previous makes the next long column count as a new
            // bar.
            if (first != 0 || run == 0) {  // no bar here: text, or white
                previous = 0;
                continue;
            }
            // Any third length fails, including a short bar lengthened by a glyph pixel directly
            // under it.
            EXPECT_TRUE(run == 30 || run == 30 + 5 * module) << "column " << x << ": " << run;
            // A bar is several columns wide at the larger sizes, so only its first column counts:
            // the following ones find previous equal to run.
            if (run != 30 && previous != run) ++long_runs;
            previous = run;
        }
        EXPECT_EQ(long_runs, GetParam().long_bars) << size[1];
    }
}

INSTANTIATE_TEST_SUITE_P(members, retail_member, testing::ValuesIn(members),
                         [](const auto& info) { return std::string(info.param.name); });

// The digits drawn are the whole glyphs of the digits: what the layout
// adds to the image of the bars alone (no -C) is exactly the glyphs' pixels,
// in every orientation, so none is clipped or drawn over a bar.
long long glyph_pixels(gdFontPtr font, const std::string& text) {
    // A gd font keeps one byte per pixel, glyph after glyph and w * h bytes each, nonzero where it
    // is dark. The unsigned char in the loop keeps the index from going negative for codes above
    // 127.
    long long dark = 0;
    for (unsigned char c : text)
        for (int i = 0; i < font->w * font->h; ++i) dark += font->data[(c - font->offset) * font->w * font->h + i] != 0;
    return dark;
}

TEST(retail_layout, draws_every_digit_whole_inside_the_image) {
    // -C 3 draws in the medium bold font, while the outer digits of UPC-A and UPC-E use the small
    // one. For UPC-E 0123456 those are the leading 0 and the computed check digit 5, which is not
    // in the data.
    gdFontPtr font = gdFontGetMediumBold(), smaller = gdFontGetSmall();
    const struct {
        args symbol;
        long long glyphs;
    } cases[] = {
        {{"-JAN", "4901234567894"}, glyph_pixels(font, "4901234567894")},
        {{"-UPC", "036000291452"}, glyph_pixels(font, "3600029145") + glyph_pixels(smaller, "02")},
        {{"-UPC", "0123456"}, glyph_pixels(font, "123456") + glyph_pixels(smaller, "05")},
        {{"-EAN", "96385074"}, glyph_pixels(font, "96385074")},
    };
    for (const auto& c : cases)
        for (const char* orientation : {"-V1", "-V2", ""})
            for (const char* unit : {"1", "2"}) {
                // Both images take -RETAIL, so the long guards are in each and cancel out in the
                // subtraction; -C is the only difference between them.
                args bars = c.symbol;
                bars.insert(bars.end(), {"-RETAIL", "-D", unit, "-PNG", "-H", "20"});
                // The empty string stands for the unrotated symbol and is left out, so that no
                // empty argument reaches the program.
                if (*orientation) bars.push_back(orientation);
                args digits = bars;
                digits.insert(digits.end(), {"-C", "3"});
                const barimg::image_ptr without = drawn(bars), with = drawn(digits);
                ASSERT_TRUE(without && with);
                // A pixel shared by a glyph and a bar is counted once, so an overlap lowers the
                // difference just as clipping does. The expected count is the same for both -D
                // values because the glyphs do not grow with the module.
                EXPECT_EQ(dark_pixels(with.get()) - dark_pixels(without.get()), c.glyphs)
                    << c.symbol[1] << " " << orientation << " -D " << unit;
            }
}

TEST(retail_layout, leaves_the_image_without_it_alone_and_is_ignored_by_other_symbologies) {
    for (const args& symbol : {args{"-JAN", "4901234567894"}, args{"-C128", "retail"}, args{"-ITF14", "15400141288763"}}) {
        args plain = symbol, retail = symbol;
        plain.insert(plain.end(), {"-PNG", "-C", "2"});
        retail.insert(retail.end(), {"-PNG", "-C", "2", "-RETAIL"});
        const program_run a = run_barimg(plain), b = run_barimg(retail);
        // EAN-13 must change, which shows that the option takes effect at all; Code 128 and ITF-14
        // must keep every pixel.
        if (symbol[0] == "-JAN") {
            EXPECT_NE(pixel_difference(a.out, b.out), "");
        } else {
            EXPECT_EQ(pixel_difference(a.out, b.out), "") << symbol[0];
        }
    }
}

TEST(addon, bars_start_below_their_digits_and_end_with_the_guards) {
    const barimg::image_ptr image = drawn({"-ISBN", "978-4-10-109205-8+52495", "-RETAIL", "-C", "1", "-D", "2",
                                           "-H", "40", "-PNG"});
    ASSERT_TRUE(image);
    // Columns from left: the start guard is the first bar column under the headline.
    int guard_first = 0, guard_run = 0, x = 0;
    // Headline text and the digit left of the bars give short runs and are passed over. Only a bar
    // of the 40-row symbol can exceed 30 rows.
    for (; x < gdImageSX(image.get()); ++x)
        if ((guard_run = dark_run_down(image.get(), x, guard_first)) > 30) break;
    EXPECT_EQ(guard_run, 40 + 5 * 2);
    // The add-on: the last dark column's bar.
    int last = gdImageSX(image.get()) - 1, addon_first = 0;
    while (last > 0 && dark_run_down(image.get(), last, addon_first) < 20) --last;
    // The scan from the right skips columns where the add-on's digits come first, since their runs
    // are under 20 rows. With the guard 50 rows long and the add-on starting 10 rows lower, the
    // bar found here is 40 rows long.
    const int addon_run = dark_run_down(image.get(), last, addon_first);
    EXPECT_EQ(addon_first + addon_run, guard_first + guard_run);  // they end together
    EXPECT_EQ(addon_first - guard_first, 8 + 2);                  // below font 1's 8 rows and a gap
}

TEST(addon, default_caption_shows_the_main_digits_a_space_and_the_addon) {
    // The caption is the one line "4901234567894 12", centred as any caption.
    const barimg::image_ptr with = drawn({"-JAN", "4901234567894+12", "-C", "2", "-PNG"});
    ASSERT_TRUE(with);
    gdFontPtr font = gdFontGetSmall();
    const barimg::image_ptr bars = drawn({"-JAN", "4901234567894+12", "-PNG"});
    // Everything dark from row 17 down is taken as caption, which holds only while the bars at the
    // default height end above that row.
    long long caption = 0;
    for (int y = 17; y < gdImageSY(with.get()); ++y)
        for (int x = 0; x < gdImageSX(with.get()); ++x) caption += is_dark(with.get(), x, y);
    // The lambda is called on the spot to subtract the lowest row of each glyph. Its index is that
    // of the last row of glyph c: with 6 by 13 glyphs, '4' (code 52) starts it at (52 * 13 + 12) *
    // 6 = 4128. It uses the code without the font's offset, so it fits a font whose table starts
    // at code 0.
    EXPECT_EQ(caption, glyph_pixels(font, "4901234567894 12") - [&] {
        long long lowest = 0;  // font 2's last glyph row falls outside its band
        for (unsigned char c : std::string("4901234567894 12"))
            for (int gx = 0; gx < font->w; ++gx) lowest += font->data[(c * font->h + font->h - 1) * font->w + gx] != 0;
        return lowest;
    }());
    // The caption must fit the width the bars already have, add-on included, and not widen the
    // image.
    EXPECT_EQ(gdImageSX(with.get()), gdImageSX(bars.get()));
}

// ITF-14's frame: the bearer bars, `thickness` narrow bars thick, around
// the symbol and its quiet zones of at least ten narrow bars, touching the bars.
TEST(itf14, frame_is_as_thick_as_asked_and_touches_the_bars) {
    // The thickness is the number of narrow bars asked for times their width in pixels. The
    // default is 5 * 1, and -D 2 doubles both figures. With -W 3 and -D 2 a narrow bar is 4
    // pixels, so -BEARER 3 gives 3 * 4 = 12.
    const struct {
        args options;
        int thickness;  // pixels
        int narrow;     // pixels
    } cases[] = {
        {{}, 5, 1}, {{"-D", "2"}, 10, 2}, {{"-BEARER", "3", "-W", "3", "-D", "2"}, 12, 4}, {{"-BEARER", "0"}, 0, 1},
    };
    for (const auto& c : cases) {
        args arguments = {"-ITF14", "15400141288763", "-H", "30", "-PNG"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const barimg::image_ptr image = drawn(arguments);
        ASSERT_TRUE(image);
        const int width = gdImageSX(image.get()), height = gdImageSY(image.get()), t = c.thickness;
        // -H gives the height of the bars alone and the frame is added outside it: 30 + 2 * 5 = 40
        // rows by default, 30 with no bearer bars.
        EXPECT_EQ(height, 30 + 2 * t);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // With a thickness of 0 none of the four conditions can hold, so that case asks
                // for no dark frame at all.
                const bool in_frame = y < t || y >= height - t || x < t || x >= width - t;
                if (in_frame) {
                    ASSERT_TRUE(is_dark(image.get(), x, y)) << x << "," << y;
                }
            }
        // Inside the frame: the quiet zones, then bars that run from the top bearer to the bottom one.
        const int row = t + 15;
        // The search starts just inside the left side of the frame, on a row halfway down the 30
        // rows of bars, where the bearer bars cannot be mistaken for the symbol.
        int first_bar = t;
        while (first_bar < width && !is_dark(image.get(), first_bar, row)) ++first_bar;
        EXPECT_GE(first_bar - t, 10 * c.narrow);
        int last_bar = width - t - 1;
        while (last_bar > 0 && !is_dark(image.get(), last_bar, row)) --last_bar;
        // The difference is the number of light columns between the last bar and the right side of
        // the frame. The third case needs at least 40 of them.
        EXPECT_GE(width - t - 1 - last_bar, 10 * c.narrow);
        int top = 0;
        // The column is dark from the first row to the last only if the bar meets both bearers; a
        // gap of one row would end the run early.
        EXPECT_EQ(dark_run_down(image.get(), first_bar, top), height);
        EXPECT_EQ(top, 0);
    }
}

TEST(itf14, caption_goes_below_the_frame) {
    const barimg::image_ptr plain = drawn({"-ITF14", "15400141288763", "-H", "30", "-PNG"});
    const barimg::image_ptr captioned = drawn({"-ITF14", "15400141288763", "-H", "30", "-PNG", "-C", "3"});
    ASSERT_TRUE(plain && captioned);
    // 40 rows are the bars and the default frame, 30 + 2 * 5, and the caption band adds 15.
    EXPECT_EQ(gdImageSY(captioned.get()), 40 + 15);
    // The frame and the bars are the same pixels; below them only the caption.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < gdImageSX(plain.get()); ++x)
            ASSERT_EQ(is_dark(plain.get(), x, y), is_dark(captioned.get(), x, y)) << x << "," << y;
    gdFontPtr font = gdFontGetMediumBold();
    long long below = 0;
    for (int y = 40; y < gdImageSY(captioned.get()); ++y)
        for (int x = 0; x < gdImageSX(captioned.get()); ++x) below += is_dark(captioned.get(), x, y);
    // An exact match means that all fourteen digits are drawn whole, and that no bar or frame
    // pixel reaches into the caption band.
    EXPECT_EQ(below, glyph_pixels(font, "15400141288763"));
}

}  // namespace
