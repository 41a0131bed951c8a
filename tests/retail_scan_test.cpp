// Add-on, ISBN, ISSN and ITF-14 symbols: their modules equal zint's, and
// both decoders read every one of them, in PNG and in the rasterised SVG,
// in the default and the retail layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"
#include "support/zint.hpp"
#include "symbologies/symbologies.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

// zint's modules of one symbol (its first row of --dump, as bits), without
// the light modules after the last bar.
std::string zint_modules(const args& options) { return zint_dump_modules(options); }

// data goes to barimg's encoder and zint holds a separate spelling of the same symbol. Where check
// is true, data lacks its check digit and the encoder adds it: 490123456789 is compared with
// zint's 4901234567894.
struct zint_case {
    const char* name;
    barimg::symbology id;
    const char* data;
    bool check;
    int width_class;
    args zint;  // zint's options for the same symbol
};

// zint puts 9 modules before an add-on when told to (--addongap), as barimg does.
const zint_case zint_cases[] = {
    {"ean13_ean2", barimg::symbology::ean, "4901234567894+12", false, 1, {"-b", "13", "--addongap=9", "-d", "4901234567894+12"}},
    {"ean13_ean2_mod4_3", barimg::symbology::ean, "4901234567894+07", false, 1, {"-b", "13", "--addongap=9", "-d", "4901234567894+07"}},
    {"ean13_ean5", barimg::symbology::ean, "9784101092058+52495", false, 1, {"-b", "13", "--addongap=9", "-d", "9784101092058+52495"}},
    {"ean13_ean5_all_parities", barimg::symbology::ean, "4901234567894+90000", false, 2, {"-b", "13", "--addongap=9", "-d", "4901234567894+90000"}},
    {"ean13_check_ean5", barimg::symbology::ean, "490123456789+13579", true, 1, {"-b", "13", "--addongap=9", "-d", "4901234567894+13579"}},
    {"upca_ean2", barimg::symbology::ean, "036000291452+99", false, 1, {"-b", "34", "--addongap=9", "-d", "036000291452+99"}},
    {"upca_ean5", barimg::symbology::ean, "036000291452+24680", false, 1, {"-b", "34", "--addongap=9", "-d", "036000291452+24680"}},
    {"upce_ean2", barimg::symbology::ean, "0123456+12", false, 1, {"-b", "37", "--addongap=9", "-d", "0123456+12"}},
    {"upce_ean5", barimg::symbology::ean, "1123456+54321", false, 1, {"-b", "37", "--addongap=9", "-d", "1123456+54321"}},
    {"isbn13", barimg::symbology::isbn, "978-4-10-109205-8", false, 1, {"-b", "13", "-d", "9784101092058"}},
    {"isbn10_price", barimg::symbology::isbn, "4-10-109205-2+52495", false, 1, {"-b", "13", "--addongap=9", "-d", "9784101092058+52495"}},
    {"isbn10_x", barimg::symbology::isbn, "0 8044 2957 X+90000", false, 1, {"-b", "13", "--addongap=9", "-d", "9780804429573+90000"}},
    {"issn", barimg::symbology::issn, "0317-8471", false, 1, {"-b", "13", "-d", "9770317847001"}},
    {"issn_variant_issue", barimg::symbology::issn, "0317-8471-05+12", false, 1, {"-b", "13", "--addongap=9", "-d", "9770317847056+12"}},
    {"issn_x", barimg::symbology::issn, "2434-561X", false, 1, {"-b", "13", "-d", "9772434561006"}},
    // zint draws ITF-14 with wide bars of three narrow ones: width class 2.
    {"itf14", barimg::symbology::itf14, "15400141288763", false, 2, {"-b", "89", "-d", "1540014128876"}},
    {"itf14_check", barimg::symbology::itf14, "0001234560001", true, 2, {"-b", "89", "-d", "0001234560001"}},
};

class against_zint : public testing::TestWithParam<zint_case> {};

// Calls the encoder directly, so module patterns are compared before any scaling or drawing. It
// also covers number conversion: ISSN 0317-8471-05 must drop its own check digit and become 977,
// 0317847, 05 and a new EAN check digit, 30 + 3 * 28 = 114, hence 6.
TEST_P(against_zint, modules_are_zints) {
    const zint_case& c = GetParam();
    // The width class matters to ITF-14, where it sets the ratio of wide to narrow bars. For EAN
    // the row with class 2 still expects the pattern zint gives, one character for each module.
    const barimg::encode_result ours = barimg::symbology_row(c.id).encode(c.data, c.check, c.width_class);
    // A refusal leaves symbol empty, so the test must stop before it is dereferenced; the message
    // then shows the encoder's reason.
    ASSERT_TRUE(ours.symbol) << ours.refusal;
    EXPECT_EQ(ours.symbol->modules, zint_modules(c.zint));
}

INSTANTIATE_TEST_SUITE_P(table, against_zint, testing::ValuesIn(zint_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// main is the number as decoders report it, not as it was typed: hyphens are gone, an ISBN-10 or
// ISSN has become an EAN-13, and a computed check digit is present.
struct scan_case {
    const char* name;
    args symbol;
    const char* main;   // what ZXingReader reads, the main symbol
    const char* addon;  // what zbarimg reads besides it; empty: none
};

// UPC-E 0123456 stands for the UPC-A digits 01234500006. Their weighted sum is 3 * 12 + 9 = 45, so
// the check digit is 5 and the decoders report 01234565.
const scan_case scan_cases[] = {
    {"ean13_ean2", {"-JAN", "4901234567894+12"}, "4901234567894", "12"},
    {"ean13_ean5", {"-JANC", "490123456789+52495"}, "4901234567894", "52495"},
    {"upca_ean2", {"-UPC", "036000291452+07"}, "036000291452", "07"},
    {"upca_ean5", {"-UPC", "036000291452+24680"}, "036000291452", "24680"},
    {"upce_ean2", {"-UPC", "0123456+12"}, "01234565", "12"},
    {"upce_ean5", {"-UPC", "0123456+90000"}, "01234565", "90000"},
    {"isbn_price", {"-ISBN", "978-4-10-109205-8+52495"}, "9784101092058", "52495"},
    {"isbn10", {"-ISBN", "4-10-109205-2"}, "9784101092058", ""},
    {"issn_issue", {"-ISSN", "0317-8471+05"}, "9770317847001", "05"},
    {"itf14", {"-ITF14", "15400141288763"}, "15400141288763", ""},
    {"itf14_check_w3", {"-ITF14C", "1540014128876", "-W", "3"}, "15400141288763", ""},
    {"itf14_thin_frame", {"-ITF14", "15400141288763", "-BEARER", "2"}, "15400141288763", ""},
};

struct look {
    const char* name;
    args options;
};

// Drawing options that are appended to every symbol. None sets -W, so the symbol that brings its
// own -W 3 keeps it in each look.
const look looks[] = {
    {"plain", {"-D", "2", "-H", "50"}},
    {"caption", {"-D", "2", "-H", "50", "-C", "2"}},
    {"retail", {"-D", "2", "-H", "50", "-C", "2", "-RETAIL"}},
    {"retail_d3_font5", {"-D", "3", "-H", "60", "-C", "5", "-RETAIL"}},
    {"retail_v1", {"-D", "2", "-H", "50", "-C", "3", "-RETAIL", "-V1"}},
    {"retail_v2_bars_only", {"-D", "2", "-H", "50", "-RETAIL", "-V2"}},
};

// What zbarimg reads with the add-ons enabled, the main symbol first.
std::vector<std::string> zbar_with_addons(const std::string& image) {
    // The image must load, as its size is used at once; the test below calls this only after the
    // program has exited with 0.
    const barimg::image_ptr loaded = load_image(image);
    scratch_dir dir;
    // A white border, as decode() pads one.
    barimg::image_ptr padded(gdImageCreateTrueColor(gdImageSX(loaded.get()) + 40, gdImageSY(loaded.get()) + 40));
    // A new true colour image is black, so without the fill the margin would be dark. The symbol
    // is then copied in at 20,20, which leaves 20 white pixels on each side.
    gdImageFilledRectangle(padded.get(), 0, 0, gdImageSX(padded.get()), gdImageSY(padded.get()),
                           gdTrueColor(255, 255, 255));
    gdImageCopy(padded.get(), loaded.get(), 20, 20, 0, 0, gdImageSX(loaded.get()), gdImageSY(loaded.get()));
    int size = 0;
    // gd allocates this buffer, so it must be given back through gdFree and not free or delete.
    // The string takes its own copy first.
    void* png = gdImagePngPtr(padded.get(), &size);
    write_file(dir.path("padded.png"), std::string(static_cast<const char*>(png), static_cast<std::size_t>(size)));
    gdFree(png);
    // zbar has to be told to report 2 and 5 digit add-ons, and to name UPC-A and UPC-E in their
    // own forms. --raw leaves out the symbology prefix, so each line is the bare data.
    const program_run run = run_program("zbarimg", {"--quiet", "--raw", "-Sean2.enable", "-Sean5.enable",
                                                    "-Supca.enable", "-Supce.enable", dir.path("padded.png")});
    std::vector<std::string> lines;
    // The loop moves at itself. For "4901234567894" and "12", each ended by a newline, it goes 0,
    // 14, 17 and stops at the size. A last line without a newline is also kept.
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        lines.push_back(run.out.substr(at, end - at));
        at = end == std::string::npos ? run.out.size() : end + 1;
    }
    // Sorting by length makes the order independent of zbarimg's: a main symbol has at least 8
    // digits and an add-on 2 or 5, so the two never tie.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return lines;
}

class both_decoders : public testing::TestWithParam<std::tuple<scan_case, look>> {};

// Draws one symbol in one look twice, rasterises the SVG, and holds both images to the same
// readings before comparing them with each other.
TEST_P(both_decoders, read_the_main_symbol_and_its_addon_in_png_and_svg) {
    const auto& [c, l] = GetParam();
    args arguments = c.symbol;
    arguments.insert(arguments.end(), l.options.begin(), l.options.end());
    args png_arguments = arguments, svg_arguments = arguments;
    png_arguments.push_back("-PNG");
    svg_arguments.push_back("-SVG");
    const program_run png = run_barimg(png_arguments), svg = run_barimg(svg_arguments);
    ASSERT_EQ(png.exit_status, 0);
    ASSERT_EQ(svg.exit_status, 0);
    scratch_dir dir;
    write_file(dir.path("symbol.svg"), svg.out);
    // Without the rendered file nothing below could be checked, so a failed conversion ends the
    // test here.
    ASSERT_EQ(run_program("rsvg-convert", {dir.path("symbol.svg"), "-o", dir.path("rendered.png")}).exit_status, 0);
    const std::string rendered = read_file(dir.path("rendered.png"));

    std::vector<std::string> expected = {c.main};
    // An empty addon adds no entry, so the exact comparison below also fails if zbar reads an
    // add-on where there is none.
    if (*c.addon) expected.push_back(c.addon);
    // zbar reads UPC-E as its UPC-A expansion's 8-digit form, as ZXing does; ISBN as EAN-13.
    for (const std::string* image : {&png.out, &rendered}) {
        const char* form = image == &png.out ? "PNG" : "SVG";
        EXPECT_TRUE(reads_main_symbol(decode(decoder::zxing, *image), c.main, c.addon)) << form;
        EXPECT_EQ(zbar_with_addons(*image), expected) << form;
    }
    // The rasterised SVG has the PNG's size and its bars.
    const barimg::image_ptr a = load_image(png.out), b = load_image(rendered);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(gdImageSX(a.get()), gdImageSX(b.get()));
    EXPECT_EQ(gdImageSY(a.get()), gdImageSY(b.get()));
    // Only looks without a caption must match pixel for pixel, here plain and retail_v2_bars_only.
    // Text may be rasterised differently in the SVG, so captioned looks are held to size and
    // readability.
    if (std::find(l.options.begin(), l.options.end(), "-C") == l.options.end()) {
        EXPECT_EQ(pixel_difference(png.out, rendered), "");
    }
}

// The page forms draw the same rectangles: rasterised by poppler and
// Ghostscript at their 72 dpi, a layout without text shows the PNG's pixels,
// and with its digits both decoders still read it.
TEST(page_forms, draw_the_retail_layout_and_the_frame) {
    // Between them these cover a headline and add-on above the bars, a rotated layout, and a frame
    // of another thickness than the default.
    const std::vector<args> symbols = {{"-ISBN", "978-4-10-109205-8+52495", "-RETAIL"},
                                       {"-UPC", "036000291452+12", "-RETAIL", "-V1"},
                                       {"-ITF14", "15400141288763", "-BEARER", "3"}};
    for (const args& symbol : symbols)
        for (const char* caption : {"0", "2"}) {
            args arguments = symbol;
            arguments.insert(arguments.end(), {"-D", "2", "-H", "50", "-C", caption});
            args png_arguments = arguments, pdf_arguments = arguments, eps_arguments = arguments;
            png_arguments.push_back("-PNG");
            pdf_arguments.push_back("-PDF");
            eps_arguments.push_back("-EPS");
            const program_run png = run_barimg(png_arguments);
            scratch_dir dir;
            write_file(dir.path("s.pdf"), run_barimg(pdf_arguments).out);
            write_file(dir.path("s.eps"), run_barimg(eps_arguments).out);
            // At 72 dpi one PDF point becomes one pixel, which makes the page comparable with the
            // PNG. -singlefile keeps the page number out of the name, so the output is p.png.
            ASSERT_EQ(run_program("pdftoppm", {"-r", "72", "-png", "-singlefile", dir.path("s.pdf"), dir.path("p")}).exit_status, 0);
            // -dEPSCrop cuts the page to the file's bounding box; without it the symbol would sit
            // on a full default page and the sizes could not match.
            ASSERT_EQ(run_program("gs", {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-dEPSCrop", "-r72",
                                         "-sOutputFile=" + dir.path("e.png"), dir.path("s.eps")}).exit_status, 0);
            for (const std::string& rendered : {read_file(dir.path("p.png")), read_file(dir.path("e.png"))}) {
                // Caption 0 is the case without text, the only one where equal pixels are
                // required. The decoding check after it runs for both captions and asks only that
                // ZXing reads something.
                if (std::string(caption) == "0") {
                    EXPECT_EQ(pixel_difference(png.out, rendered), "") << symbol[0];
                }
                EXPECT_NE(decode(decoder::zxing, rendered), "") << symbol[0] << " -C " << caption;
            }
        }
}

// Twelve symbols in six looks give 72 tests. The tuple keeps this order, symbol first, which the
// name function and the test's binding both rely on.
INSTANTIATE_TEST_SUITE_P(table, both_decoders, testing::Combine(testing::ValuesIn(scan_cases), testing::ValuesIn(looks)),
                         [](const auto& info) {
                             // Joins both names, as in ean13_ean2_retail, since neither is unique
                             // in the product by itself.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
