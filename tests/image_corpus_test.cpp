// A fixed corpus of argument lists with the pixels they drew when gd wrote
// every image (tests/fixtures/image_corpus.tsv): the pixels stay, and the
// PNG forms never grow.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

struct corpus_entry {
    std::string line_number;
    std::string pixels;  // "hash width height"
    std::size_t size;    // bytes of the image then
    std::vector<std::string> arguments;
};

std::vector<corpus_entry> corpus() {
    std::ifstream in(std::string(BARIMG_SOURCE_DIR) + "/tests/fixtures/image_corpus.tsv");
    std::vector<corpus_entry> entries;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        corpus_entry e{"line_" + std::to_string(number), fields[0] + " " + fields[1] + " " + fields[2],
                       std::stoul(fields[3]), {fields.begin() + 4, fields.end()}};
        entries.push_back(e);
    }
    return entries;
}

class image_corpus : public testing::TestWithParam<corpus_entry> {};

TEST_P(image_corpus, keeps_its_pixels_and_never_grows) {
    const corpus_entry& e = GetParam();
    const program_run run = run_barimg(e.arguments);
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(pixel_hash(run.out), e.pixels);
    const bool png = run.out.rfind("\x89PNG", 0) == 0;
    if (png) {
        EXPECT_LE(run.out.size(), e.size);
    }
}

INSTANTIATE_TEST_SUITE_P(fixture, image_corpus, testing::ValuesIn(corpus()),
                         [](const auto& info) { return info.param.line_number; });

}  // namespace
