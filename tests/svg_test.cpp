// The SVG form: well-formed, small, and rendered at 1:1 by librsvg it shows
// exactly the PNG's bar pixels; both decoders read it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "raster/svg.hpp"
#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

struct svg_case {
    const char* name;
    args symbol;           // symbology option and data
    const char* read_back;  // what ZXingReader reads
};

const svg_case cases[] = {
    {"ean13", {"-JAN", "4901234567894"}, "4901234567894"},
    {"upca", {"-UPC", "036000291452"}, "036000291452"},
    {"ean8", {"-EAN", "96385074"}, "96385074"},
    {"upce", {"-UPC", "0123456"}, "01234565"},
    {"nw7", {"-NW7", "a40156b"}, "40156"},
    {"code39_check", {"-C39C", "CODE39"}, "CODE39W"},
    {"industrial25", {"-I25", "1234567"}, ""},  // no decoder here reads it
    {"itf_check", {"-ITFC", "1234567"}, "12345670"},
    {"code128a", {"-C128AC", "BARIMG-128A"}, "BARIMG-128A"},
    {"code128b", {"-C128BC", "barimg-128B"}, "barimg-128B"},
    {"code128c", {"-C128CC", "20261218"}, "20261218"},
    {"code93", {"-C93", "Code 93"}, "Code 93"},
    {"code39_full_ascii", {"-C39AC", "abc"}, "+A+B+CR"},  // ZXing reads the shift pairs as drawn
    {"msi", {"-MSI1010", "80523"}, ""},                  // no decoder here reads the rest
    {"code11", {"-C11", "123-45"}, ""},
    {"pharmacode", {"-PHARMA", "1234"}, ""},
};

struct layout {
    const char* name;
    args options;
};

const layout layouts[] = {
    {"plain", {}},
    {"d2_caption2", {"-D", "2", "-H", "40", "-C", "2"}},
    {"d3_w3_caption5", {"-D", "3", "-W", "3", "-H", "30", "-C", "5"}},
    {"v1_caption3", {"-V1", "-D", "2", "-H", "40", "-C", "3"}},
    {"v2_w2_caption1", {"-V2", "-W", "2", "-D", "2", "-H", "40", "-C", "1"}},
};

class svg_form : public testing::TestWithParam<std::tuple<svg_case, layout>> {};

TEST_P(svg_form, renders_to_the_png_bars) {
    const auto& [c, l] = GetParam();
    args arguments = c.symbol;
    arguments.insert(arguments.end(), l.options.begin(), l.options.end());
    args svg_arguments = arguments, png_arguments = arguments;
    svg_arguments.push_back("-SVG");
    png_arguments.push_back("-PNG");
    const program_run svg = run_barimg(svg_arguments), png = run_barimg(png_arguments);
    ASSERT_EQ(svg.exit_status, 0);
    ASSERT_EQ(png.exit_status, 0);
    EXPECT_LT(svg.out.size(), 8192u);
    EXPECT_EQ(svg.out.find("<image"), std::string::npos);
    EXPECT_EQ(svg.out.find("<script"), std::string::npos);

    scratch_dir dir;
    write_file(dir.path("symbol.svg"), svg.out);
    EXPECT_EQ(run_program("xmllint", {"--noout", dir.path("symbol.svg")}).exit_status, 0);
    ASSERT_EQ(run_program("rsvg-convert", {dir.path("symbol.svg"), "-o", dir.path("rendered.png")}).exit_status, 0);
    const std::string rendered = read_file(dir.path("rendered.png"));
    const barimg::image_ptr from_svg = load_image(rendered), from_png = load_image(png.out);
    ASSERT_TRUE(from_svg && from_png);
    ASSERT_EQ(gdImageSX(from_svg.get()), gdImageSX(from_png.get()));
    ASSERT_EQ(gdImageSY(from_svg.get()), gdImageSY(from_png.get()));

    // The bar area: everything but the caption band.
    const bool vertical = l.options.size() && (l.options[0] == "-V1" || l.options[0] == "-V2");
    int bar_height = 16;
    for (std::size_t i = 0; i + 1 < l.options.size(); ++i)
        if (l.options[i] == "-H") bar_height = std::stoi(l.options[i + 1]);
    const int width = gdImageSX(from_png.get()), height = gdImageSY(from_png.get());
    int differing = 0;
    for (int y = 0; y < (vertical ? height : std::min(height, bar_height + 1)); ++y)
        for (int x = 0; x < (vertical ? std::min(width, bar_height + 1) : width); ++x)
            differing += is_dark(from_svg.get(), x, y) != is_dark(from_png.get(), x, y);
    EXPECT_EQ(differing, 0);

    // The caption: its ink starts where the PNG's does and runs the same
    // way (left to right, or bottom to top when vertical), close to the bars,
    // so that text turned the wrong way round, or out of its band, shows.
    // The fonts differ and renderers may not stretch the text to its
    // textLength, so only the start and the edge toward the bars are compared.
    const auto caption_ink = [&](gdImagePtr image) {
        std::array<int, 4> box = {width, height, -1, -1};  // left, top, right, bottom
        for (int y = vertical ? 0 : bar_height + 1; y < height; ++y)
            for (int x = vertical ? bar_height + 1 : 0; x < width; ++x)
                if (is_dark(image, x, y))
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box;
    };
    const std::array<int, 4> svg_ink = caption_ink(from_svg.get()), png_ink = caption_ink(from_png.get());
    const bool captioned = png_ink[2] >= 0;
    ASSERT_EQ(svg_ink[2] >= 0, captioned);
    if (captioned) {
        const std::size_t start = vertical ? 3 : 0, toward_bars = vertical ? 0 : 1;
        EXPECT_NEAR(svg_ink[start], png_ink[start], 3) << "where the caption starts";
        EXPECT_NEAR(svg_ink[toward_bars], png_ink[toward_bars], 3) << "the caption's edge toward the bars";
        if (vertical)
            EXPECT_LT(svg_ink[1], svg_ink[3] - 2 * (png_ink[3] - png_ink[1]) / 3) << "reads upward";
        else
            EXPECT_GT(svg_ink[2], svg_ink[0] + 2 * (png_ink[2] - png_ink[0]) / 3) << "reads rightward";
    }

    if (*c.read_back) {
        EXPECT_EQ(decode(decoder::zxing, rendered), c.read_back);
    }
}

INSTANTIATE_TEST_SUITE_P(every_symbology, svg_form, testing::Combine(testing::ValuesIn(cases), testing::ValuesIn(layouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(svg_form, zbar_reads_it_too) {
    const program_run svg = run_barimg({"-C128BC", "barimg svg", "-SVG", "-D", "2", "-H", "40", "-C", "2"});
    scratch_dir dir;
    write_file(dir.path("symbol.svg"), svg.out);
    ASSERT_EQ(run_program("rsvg-convert", {dir.path("symbol.svg"), "-o", dir.path("rendered.png")}).exit_status, 0);
    EXPECT_EQ(decode(decoder::zbar, read_file(dir.path("rendered.png"))), "barimg svg");
}

TEST(svg_caption, escapes_xml_and_writes_latin1_as_utf8) {
    // The XML special characters, and "A?", whose check byte is 128.
    for (const std::string& data : {std::string("<&>\"'"), std::string("A?")}) {
        const program_run svg = run_barimg({"-C128BC", data, "-SVG", "-C", "2"});
        ASSERT_EQ(svg.exit_status, 0);
        scratch_dir dir;
        write_file(dir.path("caption.svg"), svg.out);
        EXPECT_EQ(run_program("xmllint", {"--noout", dir.path("caption.svg")}).exit_status, 0) << data;
    }
    EXPECT_EQ(barimg::xml_text("<&>\"'"), "&lt;&amp;&gt;&quot;&apos;");
    // 0x80 has no glyph: a blank cell, a no-break space, as the raster draws it.
    EXPECT_EQ(barimg::xml_text("A?\x80\xe9"), "A?\xc2\xa0\xc3\xa9");
    const program_run svg = run_barimg({"-C128BC", "A?", "-SVG", "-C", "2"});
    EXPECT_NE(svg.out.find(">A?\xc2\xa0</text>"), std::string::npos);
}

// Latin-1 captions, accented capitals and descenders among them: the
// rasterised SVG keeps its glyphs inside the caption band, off the bars
// (whose pixels stay the PNG's), and reads wherever the PNG does, down to
// bars one or two pixels high.
TEST(svg_caption, latin1_glyphs_stay_in_their_band_and_the_symbol_reads) {
    for (const std::string& data : {std::string("\xC0\xC9\xCE\xD5\xDC\xC5 gjpqy"), std::string("\xC5ngstr\xF6m \xC7\xE0 \xD1\xE9")})
        for (const char* font : {"1", "2", "3", "4", "5"})
            for (const char* height : {"1", "2", "12"})
                for (const char* orientation : {"", "-V1"}) {
                    std::vector<std::string> arguments = {"-C128", data, "-C", font, "-H", height, "-D", "2"};
                    if (*orientation) arguments.push_back(orientation);
                    std::vector<std::string> png_arguments = arguments, svg_arguments = arguments;
                    png_arguments.push_back("-PNG");
                    svg_arguments.push_back("-SVG");
                    const program_run png = run_barimg(png_arguments), svg = run_barimg(svg_arguments);
                    scratch_dir dir;
                    write_file(dir.path("caption.svg"), svg.out);
                    ASSERT_EQ(run_program("rsvg-convert", {dir.path("caption.svg"), "-o", dir.path("r.png")}).exit_status, 0);
                    const std::string rendered = read_file(dir.path("r.png"));
                    const barimg::image_ptr a = load_image(png.out), b = load_image(rendered);
                    ASSERT_TRUE(a && b);
                    const int bars = std::stoi(height) + 1;
                    int differing = 0;
                    for (int y = 0; y < (*orientation ? gdImageSY(a.get()) : bars); ++y)
                        for (int x = 0; x < (*orientation ? bars : gdImageSX(a.get())); ++x)
                            differing += is_dark(a.get(), x, y) != is_dark(b.get(), x, y);
                    EXPECT_EQ(differing, 0) << "font " << font << " -H " << height << " " << orientation;
                    const std::string from_png = decode(decoder::zxing, png.out);
                    if (!from_png.empty()) {
                        EXPECT_EQ(decode(decoder::zxing, rendered), from_png)
                            << "font " << font << " -H " << height << " " << orientation;
                    }
                }
}

TEST(svg_web, has_its_content_type) {
    const program_run web = run_barimg({"-JAN&4901234567894&-SVG"});
    EXPECT_EQ(web.out.rfind("Content-type: image/svg+xml\n\n<?xml", 0), 0u);
    // The last format option wins, as for the raster forms.
    EXPECT_EQ(run_barimg({"-JAN", "4901234567894", "-SVG", "-PNG"}).out.rfind("\x89PNG", 0), 0u);
    EXPECT_EQ(run_barimg({"-JAN", "4901234567894", "-PNG", "-SVG"}).out.rfind("<?xml", 0), 0u);
}

}  // namespace
