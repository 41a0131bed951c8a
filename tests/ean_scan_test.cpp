// Every EAN/UPC member in every output form, read back by real decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

// data is what the program is given and decoded is what a reader must return. They differ where
// the program appends the check digit or where UPC-E is read with its check digit added.
struct member_case {
    const char* name;
    const char* option;
    const char* data;
    const char* decoded;  // UPC-E reads as its 8-digit form
    bool zbar_reads;      // zbar decodes UPC-E of number system 0 only
};

// For "0123456" the check comes from the expanded number 01234500006: 6*3+5+4*3+3+2*3+1 = 45, so 5
// is added and the reader returns "01234565". Number system 1 adds 3 to that sum, giving 48 and
// check digit 2.
const member_case members[] = {
    {"ean13", "-JAN", "4901234567894", "4901234567894", true},
    {"ean13_check_appended", "-JANC", "490123456789", "4901234567894", true},
    {"upca", "-UPC", "036000291452", "036000291452", true},
    {"upca_check_appended", "-JANC", "03600029145", "036000291452", true},
    {"ean8", "-EAN", "96385074", "96385074", true},
    {"upce_ns0", "-JAN", "0123456", "01234565", true},
    {"upce_ns0_zeros_moved", "-JAN", "0123453", "01234531", true},
    {"upce_ns1", "-JAN", "1123456", "11234562", false},
};

struct form_case {
    const char* name;
    const char* option;
};

const form_case forms[] = {{"png", "-PNG"}, {"png1", "-PNG1"}, {"jpeg", "-JPG"}};

using scan_param = std::tuple<member_case, form_case, decoder>;

class ean_scan : public testing::TestWithParam<scan_param> {};

// Runs each member in each output form through each decoder, so a failure names the exact
// combination.
TEST_P(ean_scan, decodes_to_the_digits_drawn) {
    const auto& [member, form, reader] = GetParam();
    if (reader == decoder::zbar && !member.zbar_reads) GTEST_SKIP() << "zbar does not read UPC-E number system 1";
    // Two pixels per module: zbar misses some one-pixel EAN symbols.
    for (const char* unit : {"1", "2"}) {
        // Only zbar skips the one-pixel width; zxing must read both.
        if (reader == decoder::zbar && std::string(unit) == "1") continue;
        const program_run run = run_barimg({member.option, member.data, form.option, "-D", unit, "-H", "40"});
        // Stops here on a failed run, since its output would be no image worth decoding.
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(decode(reader, run.out), member.decoded) << "unit width " << unit;
    }
}

INSTANTIATE_TEST_SUITE_P(members, ean_scan,
                         testing::Combine(testing::ValuesIn(members), testing::ValuesIn(forms),
                                          testing::Values(decoder::zbar, decoder::zxing)),
                         [](const auto& info) {
                             // The tuple positions follow the order of the Combine arguments:
                             // member, form, decoder. Reordering one means reordering scan_param
                             // and this name as well.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name + "_" + decoder_name(std::get<2>(info.param));
                         });

// Both decoders must return the same digits from either orientation. The unit width is 2 because
// zbar is among the readers.
TEST(ean_scan_vertical, both_orientations_with_caption_decode) {
    for (const char* orientation : {"-V1", "-V2"}) {
        const program_run run = run_barimg({"-JAN", "4901234567894", "-PNG", "-D", "2", "-C", "3", orientation});
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_EQ(decode(decoder::zxing, run.out), "4901234567894") << orientation;
        EXPECT_EQ(decode(decoder::zbar, run.out), "4901234567894") << orientation;
    }
}

}  // namespace
