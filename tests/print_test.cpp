// Printing at a true size, read back by independent tools: the PDF and EPS
// rasterised by pdftoppm and Ghostscript at the resolution show exactly the
// PNG's bar pixels and scan; qpdf and pdfinfo accept every PDF at its page
// size; Ghostscript's bbox device agrees with the EPS BoundingBox; PIL reads
// the resolution back from the PNG and JPEG; librsvg renders the SVG's
// millimetres at the resolution to the PNG's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

struct symbol_case {
    const char* name;
    args symbol;            // symbology option and data
    const char* read_back;  // what ZXingReader reads
};

const symbol_case symbols[] = {
    {"ean13", {"-JAN", "4901234567894"}, "4901234567894"},
    {"upce", {"-UPC", "0123456"}, "01234565"},
    {"code39_check", {"-C39C", "CODE39"}, "CODE39W"},
    {"itf_check", {"-ITFC", "1234567"}, "12345670"},
    {"code128b", {"-C128BC", "(Print) \\at/ size"}, "(Print) \\at/ size"},
};

struct layout {
    const char* name;
    args options;
    int dpi;         // what the page forms are drawn at
    int bar_height;  // pixels
    bool vertical;
};

const layout layouts[] = {
    {"plain", {"-D", "2"}, 72, 16, false},
    {"caption2_300dpi", {"-D", "3", "-H", "60", "-C", "2", "-DPI", "300"}, 300, 60, false},
    {"mm_203dpi_caption3", {"-D", "0.33mm", "-H", "10mm", "-C", "3", "-DPI", "203"}, 203, 80, false},
    {"mm_without_dpi_caption5_w2", {"-D", "0.25mm", "-W", "2", "-H", "8mm", "-C", "5"}, 300, 94, false},
    {"v1_caption3_600dpi", {"-V1", "-D", "4", "-H", "50", "-C", "3", "-DPI", "600"}, 600, 50, true},
    {"v2_caption1_quiet_zone", {"-V2", "-D", "2", "-H", "40", "-C", "1", "-Q", "10", "-DPI", "96"}, 96, 40, true},
    {"bwr1_caption4", {"-D", "3", "-H", "50", "-C", "4", "-BWR", "1", "-DPI", "300"}, 300, 50, false},
    {"bwr1_v1", {"-V1", "-D", "4", "-H", "40", "-BWR", "1", "-DPI", "600"}, 600, 40, true},
};

program_run tool(const std::string& program, const args& arguments) { return run_program(program, arguments); }

// How many pixels of the bar area (everything but the caption band) differ in darkness.
int bar_area_difference(gdImagePtr a, gdImagePtr b, const layout& l) {
    const int width = gdImageSX(a), height = gdImageSY(a);
    int differing = 0;
    for (int y = 0; y < (l.vertical ? height : std::min(height, l.bar_height + 1)); ++y)
        for (int x = 0; x < (l.vertical ? std::min(width, l.bar_height + 1) : width); ++x)
            differing += is_dark(a, x, y) != is_dark(b, x, y);
    return differing;
}

// The extent of the caption's ink along the symbol: first and last dark pixel beyond the bars.
std::pair<int, int> caption_extent(gdImagePtr image, const layout& l) {
    const int width = gdImageSX(image), height = gdImageSY(image);
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int across = l.vertical ? x : y, along = l.vertical ? y : x;
            if (across <= l.bar_height + 1 || !is_dark(image, x, y)) continue;
            if (first < 0 || along < first) first = along;
            last = std::max(last, along);
        }
    return {first, last};
}

double number_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::stod(text.substr(at + key.size()));
}

class page_forms : public testing::TestWithParam<std::tuple<symbol_case, layout>> {};

TEST_P(page_forms, rasterise_to_the_png_bars_and_scan) {
    const auto& [c, l] = GetParam();
    args arguments = c.symbol;
    arguments.insert(arguments.end(), l.options.begin(), l.options.end());
    const auto drawn = [&](const char* form) {
        args a = arguments;
        a.push_back(form);
        const program_run run = run_barimg(a);
        EXPECT_EQ(run.exit_status, 0) << form;
        return run.out;
    };
    const std::string png = drawn("-PNG"), pdf = drawn("-PDF"), eps = drawn("-EPS");
    const barimg::image_ptr reference = load_image(png);
    ASSERT_TRUE(reference);
    const int width = gdImageSX(reference.get()), height = gdImageSY(reference.get());
    EXPECT_EQ(pdf.find("/JavaScript"), std::string::npos);
    EXPECT_EQ(pdf.find("/EmbeddedFile"), std::string::npos);
    EXPECT_EQ(pdf.find("/FontFile"), std::string::npos);

    scratch_dir dir;
    write_file(dir.path("symbol.pdf"), pdf);
    write_file(dir.path("symbol.eps"), eps);

    // qpdf and pdfinfo accept it: one page of the image's size at the resolution.
    const program_run check = tool("qpdf", {"--check", dir.path("symbol.pdf")});
    EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
    const program_run info = tool("pdfinfo", {dir.path("symbol.pdf")});
    EXPECT_EQ(info.exit_status, 0);
    EXPECT_EQ(number_after(info.out, "Pages:"), 1);
    const std::smatch size = [&] {
        std::smatch m;
        std::regex_search(info.out, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"));
        return m;
    }();
    ASSERT_EQ(size.size(), 3u) << info.out;
    EXPECT_NEAR(std::stod(size[1]), width * 72.0 / l.dpi, 0.01);
    EXPECT_NEAR(std::stod(size[2]), height * 72.0 / l.dpi, 0.01);

    // The bbox device, counting the white background as marked, finds the
    // box declared (to its own resolution, a few hundredths of a point over).
    const program_run bbox = tool("gs", {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox",
                                         "-dWhiteIsOpaque=true", dir.path("symbol.eps")});
    const std::regex hires(R"(%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+))");
    std::smatch found, declared;
    ASSERT_TRUE(std::regex_search(bbox.err, found, hires)) << bbox.err;
    ASSERT_TRUE(std::regex_search(eps, declared, hires));
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(std::stod(found[i]), std::stod(declared[i]), 0.05) << bbox.err;
    EXPECT_NEAR(std::stod(declared[3]), width * 72.0 / l.dpi, 0.001);
    EXPECT_NEAR(std::stod(declared[4]), height * 72.0 / l.dpi, 0.001);
    EXPECT_NE(eps.find("\n%%BoundingBox: 0 0 " + std::to_string((width * 72 + l.dpi - 1) / l.dpi) + " " +
                       std::to_string((height * 72 + l.dpi - 1) / l.dpi) + "\n"),
              std::string::npos);

    const std::string dpi = std::to_string(l.dpi), r = "-r" + dpi;
    const struct {
        const char* name;
        program_run run;
        std::string output;
    } rasterised[] = {
        {"pdftoppm", tool("pdftoppm", {"-r", dpi, "-png", "-singlefile", dir.path("symbol.pdf"),
                                       dir.path("poppler")}),
         dir.path("poppler.png")},
        {"gs_pdf", tool("gs", {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", r,
                               "-sOutputFile=" + dir.path("gs_pdf.png"), dir.path("symbol.pdf")}),
         dir.path("gs_pdf.png")},
        {"gs_eps", tool("gs", {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-dEPSCrop", r,
                               "-sOutputFile=" + dir.path("gs_eps.png"), dir.path("symbol.eps")}),
         dir.path("gs_eps.png")},
    };
    const std::pair<int, int> png_caption = caption_extent(reference.get(), l);
    for (const auto& [name, run, output] : rasterised) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        const std::string bytes = read_file(output);
        const barimg::image_ptr image = load_image(bytes);
        ASSERT_TRUE(image);
        ASSERT_EQ(gdImageSX(image.get()), width);
        ASSERT_EQ(gdImageSY(image.get()), height);
        EXPECT_EQ(bar_area_difference(image.get(), reference.get(), l), 0);
        // The caption in the band, about where the gd font has it.
        const std::pair<int, int> caption = caption_extent(image.get(), l);
        EXPECT_EQ(caption.first < 0, png_caption.first < 0);
        if (caption.first >= 0) {
            // Courier's strokes at the smallest sizes are mostly too light to count.
            EXPECT_NEAR(caption.first, png_caption.first, 10);
            EXPECT_NEAR(caption.second, png_caption.second, 10);
        }
        EXPECT_EQ(decode(decoder::zxing, bytes), c.read_back);
        EXPECT_NE(decode(decoder::zbar, bytes).find(c.read_back), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(every_layout, page_forms, testing::Combine(testing::ValuesIn(symbols), testing::ValuesIn(layouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The caption's bytes, escaped for each format, are the text a reader extracts.
TEST(page_caption, is_the_text_as_given) {
    for (const std::string& data : {std::string("(a\\b) c"), std::string("))(("), std::string("A\\\\")}) {
        scratch_dir dir;
        write_file(dir.path("c.pdf"), run_barimg({"-C128BC", data, "-C", "2", "-PDF"}).out);
        write_file(dir.path("c.eps"), run_barimg({"-C128BC", data, "-C", "2", "-EPS"}).out);
        EXPECT_EQ(tool("qpdf", {"--check", dir.path("c.pdf")}).exit_status, 0);
        // The caption is the data and its check character.
        EXPECT_EQ(tool("pdftotext", {dir.path("c.pdf"), "-"}).out.rfind(data, 0), 0u) << data;
        const program_run eps_text = tool("gs", {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite",
                                                 "-sOutputFile=-", dir.path("c.eps")});
        EXPECT_NE(eps_text.out.find(data), std::string::npos) << data << ": " << eps_text.out;
    }
}

// What PIL reads as the resolution: the PNG pHYs chunk and the JPEG JFIF density.
std::string pil_dpi(const std::string& bytes) {
    scratch_dir dir;
    write_file(dir.path("image"), bytes);
    const program_run run = tool(BARIMG_PYTHON3, {"-c",
                                                  "import sys; from PIL import Image\n"
                                                  "im = Image.open(sys.argv[1]); d = im.info.get('dpi')\n"
                                                  "print(im.format, 'none' if d is None else '%d %d' % (round(d[0]), round(d[1])),"
                                                  " im.info.get('jfif_unit', '-'))",
                                                  dir.path("image")});
    return run.out;
}

TEST(raster_resolution, is_read_back_by_pil) {
    const struct {
        args options;
        const char* png;   // what PIL reports for the PNG forms
        const char* jpeg;  // and for the JPEG
    } cases[] = {
        // Without -DPI, what gd has always written: 96 dpi.
        {{}, "PNG 96 96 -\n", "JPEG 96 96 1\n"},
        {{"-DPI", "203"}, "PNG 203 203 -\n", "JPEG 203 203 1\n"},
        {{"-DPI", "300"}, "PNG 300 300 -\n", "JPEG 300 300 1\n"},
        {{"-DPI", "600"}, "PNG 600 600 -\n", "JPEG 600 600 1\n"},
        {{"-DPI", "10000"}, "PNG 10000 10000 -\n", "JPEG 10000 10000 1\n"},
        // A length without -DPI is drawn at 300 dpi, and says so.
        {{"-D", "0.33mm"}, "PNG 300 300 -\n", "JPEG 300 300 1\n"},
    };
    for (const auto& c : cases) {
        args arguments = {"-JAN", "4901234567894", "-C", "2"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        for (const char* form : {"-PNG", "-PNG1", "-JPEG"}) {
            args a = arguments;
            a.push_back(form);
            EXPECT_EQ(pil_dpi(run_barimg(a).out), std::string(form) == "-JPEG" ? c.jpeg : c.png)
                << (c.options.empty() ? "no -DPI" : c.options[1]) << " " << form;
        }
    }
}

// Rendered by librsvg at the resolution, the SVG's millimetres are the PNG's pixels.
TEST(svg_size, in_millimetres_renders_at_the_resolution_to_the_png) {
    const layout l = {"", {}, 0, 50, false};
    for (const char* dpi : {"203", "300", "600"}) {
        const args arguments = {"-JAN", "4901234567894", "-D", "0.33mm", "-H", "50", "-C", "2", "-DPI", dpi};
        args svg_arguments = arguments, png_arguments = arguments;
        svg_arguments.push_back("-SVG");
        png_arguments.push_back("-PNG");
        scratch_dir dir;
        write_file(dir.path("s.svg"), run_barimg(svg_arguments).out);
        ASSERT_EQ(tool("rsvg-convert", {"--dpi-x", dpi, "--dpi-y", dpi, dir.path("s.svg"), "-o", dir.path("s.png")})
                      .exit_status,
                  0);
        const std::string rendered = read_file(dir.path("s.png")), png = run_barimg(png_arguments).out;
        const barimg::image_ptr a = load_image(rendered), b = load_image(png);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(gdImageSX(a.get()), gdImageSX(b.get())) << dpi;
        ASSERT_EQ(gdImageSY(a.get()), gdImageSY(b.get())) << dpi;
        EXPECT_EQ(bar_area_difference(a.get(), b.get(), l), 0) << dpi;
        EXPECT_EQ(decode(decoder::zxing, rendered), "4901234567894");
    }
}

// The largest reduction allowed, one dot short of the narrowest bar, still
// scans in the raster and in the PDF. zbar reads an EAN-13 so reduced at
// every unit width; zbar and ZXing read the other codes up to about half the
// narrowest bar, which at a unit width of 2 dots is the largest allowed.
TEST(bar_width_reduction, at_its_largest_still_scans) {
    const struct {
        args symbol;  // with -D and -BWR
        const char* read_back;
        decoder reader;  // the one that reads it (the other, at this reduction, does not)
    } cases[] = {
        {{"-JAN", "4901234567894", "-D", "2", "-BWR", "1"}, "4901234567894", decoder::zbar},
        {{"-JAN", "4901234567894", "-D", "4", "-BWR", "3"}, "4901234567894", decoder::zbar},
        {{"-JAN", "4901234567894", "-D", "8", "-BWR", "7"}, "4901234567894", decoder::zbar},
        {{"-C128BC", "reduced", "-D", "2", "-BWR", "1"}, "reduced", decoder::zbar},
        {{"-C39", "BWR", "-D", "2", "-BWR", "1"}, "BWR", decoder::zxing},
        {{"-ITFC", "1234567", "-D", "2", "-BWR", "1"}, "12345670", decoder::zxing},
    };
    const layout whole = {"", {}, 0, 1 << 20, false};
    for (const auto& c : cases) {
        const std::string what = c.read_back + (" at -D " + c.symbol[3]);
        args png = c.symbol, pdf = c.symbol;
        png.insert(png.end(), {"-H", "60", "-PNG"});
        pdf.insert(pdf.end(), {"-H", "60", "-PDF", "-DPI", "300"});
        const program_run drawn = run_barimg(png);
        ASSERT_EQ(drawn.exit_status, 0) << what;
        // One step more is refused.
        args refused = png;
        refused[5] = std::to_string(std::stoi(c.symbol[5]) + 1);
        EXPECT_EQ(run_barimg(refused).exit_status, 1) << what;
        EXPECT_EQ(decode(c.reader, drawn.out), c.read_back) << what;
        scratch_dir dir;
        write_file(dir.path("r.pdf"), run_barimg(pdf).out);
        ASSERT_EQ(tool("pdftoppm", {"-r", "300", "-png", "-singlefile", dir.path("r.pdf"), dir.path("r")}).exit_status, 0);
        const std::string rendered = read_file(dir.path("r.png"));
        const barimg::image_ptr a = load_image(rendered), b = load_image(drawn.out);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(gdImageSX(a.get()), gdImageSX(b.get()));
        EXPECT_EQ(bar_area_difference(a.get(), b.get(), whole), 0) << what;
        EXPECT_EQ(decode(c.reader, rendered), c.read_back) << what;
    }
}

}  // namespace
