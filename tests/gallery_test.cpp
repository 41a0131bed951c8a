// The README gallery matches what the program draws now, and its symbols scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

struct gallery_entry {
    std::string name;
    std::string zxing_reads;  // "-": no decoder reads it
    std::vector<std::string> arguments;
};

std::vector<gallery_entry> gallery() {
    std::ifstream in(std::string(BARIMG_SOURCE_DIR) + "/docs/gallery/commands.txt");
    std::vector<gallery_entry> entries;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        gallery_entry e;
        words >> e.name >> e.zxing_reads;
        for (std::string w; words >> w;) e.arguments.push_back(w);
        entries.push_back(e);
    }
    return entries;
}

// As the README shows the command: words the shell would read otherwise in single quotes.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        const bool plain = std::all_of(w.begin(), w.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' || c == '=' ||
                   c == '-';
        });
        out += (out.empty() ? "" : " ") + (plain ? w : "'" + w + "'");
    }
    return out;
}

class gallery_image : public testing::TestWithParam<gallery_entry> {};

// Pixels, not PNG bytes: a libpng or zlib upgrade may encode the same image differently.
TEST_P(gallery_image, is_what_the_program_draws_and_scans) {
    const gallery_entry& e = GetParam();
    const auto has = [&](const char* option) {
        return std::find(e.arguments.begin(), e.arguments.end(), option) != e.arguments.end();
    };
    const bool svg = has("-SVG"), pdf = has("-PDF");
    const std::string image_path = "docs/gallery/" + e.name + (svg ? ".svg" : pdf ? ".pdf" : ".png");
    const program_run run = run_barimg(e.arguments);
    ASSERT_EQ(run.exit_status, 0);
    const std::string stored = read_file(std::string(BARIMG_SOURCE_DIR) + "/" + image_path);
    // The vector forms' text is the program's own; the raster forms depend on libpng and zlib.
    if (svg || pdf)
        EXPECT_EQ(run.out, stored) << "redraw the gallery with scripts/gallery.sh";
    else
        EXPECT_EQ(pixel_difference(run.out, stored), "") << "redraw the gallery with scripts/gallery.sh";
    const std::string readme = read_file(std::string(BARIMG_SOURCE_DIR) + "/README.md");
    // A PDF is linked, not shown.
    const std::string shown = pdf ? "[" + e.name + ".pdf](" + image_path + ")" : "![" + e.name + "](" + image_path + ")";
    EXPECT_NE(readme.find("| " + shown + " | `barimg " + joined(e.arguments) + "` |"), std::string::npos)
        << e.name << " is not in the README beside its command";
    if (e.zxing_reads == "-") return;
    std::string image = run.out;
    if (pdf) {
        // Rasterised by poppler at the resolution it was drawn for.
        const auto dpi = std::find(e.arguments.begin(), e.arguments.end(), "-DPI");
        ASSERT_NE(dpi, e.arguments.end()) << "a gallery PDF names its resolution";
        scratch_dir dir;
        write_file(dir.path("page.pdf"), run.out);
        const program_run pdftoppm =
            run_program("pdftoppm", {"-r", *(dpi + 1), "-png", "-singlefile", dir.path("page.pdf"), dir.path("page")});
        if (pdftoppm.exit_status != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is needed to read " << e.name;
        image = read_file(dir.path("page.png"));
    }
    // A symbol with an add-on ("DIGITS+NN"): ZXing reads its main symbol,
    // at times with the add-on, and where the add-on's digits stand above
    // its bars, in more than one place.
    const std::string& data = e.arguments.at(1);
    if (const std::size_t plus = data.find('+'); plus != std::string::npos) {
        EXPECT_TRUE(reads_main_symbol(decode(decoder::zxing, image), e.zxing_reads, data.substr(plus + 1)));
    } else {
        EXPECT_EQ(decode(decoder::zxing, image), e.zxing_reads);
    }
    // zbar also reads NW-7's start and stop letters.
    EXPECT_NE(decode(decoder::zbar, image).find(e.zxing_reads), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(readme, gallery_image, testing::ValuesIn(gallery()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
