// -C128 and -GS1 read back by real decoders, and never longer than zint's
// automatic Code 128 for the same data.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"
#include "support/zint.hpp"
#include "symbologies/code128.hpp"
#include "symbologies/gs1.hpp"

namespace {

using namespace barimg_test;

// Data made of runs, as real labels are: digits, upper and lower case,
// controls, Latin-1. No NUL (no argument holds one) and no line end at the
// end, which the decoders' output would hide.
std::string random_data(std::mt19937& random, std::size_t max_length, bool latin1) {
    std::uniform_int_distribution<int> run_kind(0, latin1 ? 4 : 3), run_length(1, 9);
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, max_length)(random);
    std::string data;
    while (data.size() < length) {
        const int kind = run_kind(random);
        for (int i = run_length(random); i > 0 && data.size() < length; --i) {
            int c = 0;
            switch (kind) {
            case 0: c = std::uniform_int_distribution<int>('0', '9')(random); break;
            case 1: c = std::uniform_int_distribution<int>(' ', '_')(random); break;
            case 2: c = std::uniform_int_distribution<int>('`', '~')(random); break;
            case 3: c = std::uniform_int_distribution<int>(1, 31)(random); break;
            default: c = std::uniform_int_distribution<int>(128, 255)(random); break;
            }
            data += static_cast<char>(c);
        }
    }
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.back() = 'x';
    return data;
}

TEST(code128_auto_corpus, reads_back_byte_for_byte) {
    std::mt19937 random(20261218);
    for (int i = 0; i < 60; ++i) {
        const bool latin1 = i % 2 == 0;
        const std::string data = random_data(random, 80, latin1);
        const program_run run = run_barimg({"-C128", data, "-PNG", "-D", "2", "-H", "30"});
        ASSERT_EQ(run.exit_status, 0) << hex(data);
        EXPECT_EQ(hex(decode(decoder::zxing, run.out)), hex(data));
        // zbar has no FNC4.
        if (!latin1) {
            EXPECT_EQ(hex(decode(decoder::zbar, run.out)), hex(data));
        }
    }
}

// The width in modules of zint's symbol for the same data.
std::size_t zint_modules(const std::vector<std::string>& options, const std::string& data) {
    std::vector<std::string> arguments = options;
    arguments.push_back("-d");
    arguments.push_back(data);
    return zint_dump_modules(arguments).size();  // the symbol ends with the stop's bar
}

bool has_latin1(const std::string& data) {
    for (unsigned char c : data)
        if (c >= 128) return true;
    return false;
}

// What ZXingReader reads from zint's own symbol of the data.
std::string zint_read_back(const std::string& data) {
    scratch_dir dir;
    run_program("zint", {"-b", "20", "--binary", "-o", dir.path("zint.png"), "-d", data});
    return file_exists(dir.path("zint.png")) ? decode(decoder::zxing, read_file(dir.path("zint.png"))) : "";
}

TEST(code128_auto_corpus, is_never_longer_than_zint) {
    std::mt19937 random(15417);
    int shorter = 0, compared = 0, zint_refused = 0, zint_misread = 0;
    for (int i = 0; i < 150; ++i) {
        const std::string data = random_data(random, 60, i % 3 == 0);
        const barimg::encode_result ours = barimg::encode_code128_auto(data, false, 1);
        ASSERT_TRUE(ours.symbol) << hex(data);
        const std::size_t theirs = zint_modules({"-b", "20", "--binary"}, data);
        // zint takes at most 60 symbol characters; and ends an FNC4 latch at
        // a code set change, which readers do not, so some of its Latin-1
        // symbols read back wrong: those are no yardstick.
        if (theirs == 0) {
            ++zint_refused;
            continue;
        }
        if (has_latin1(data) && zint_read_back(data) != data) {
            ++zint_misread;
            continue;
        }
        ++compared;
        EXPECT_LE(ours.symbol->modules.size(), theirs) << hex(data);
        shorter += ours.symbol->modules.size() < theirs;
    }
    std::cout << "of 150 random data: shorter than zint " << shorter << ", as long " << compared - shorter
              << "; zint refused " << zint_refused << ", zint's symbol misread " << zint_misread << "\n";
    EXPECT_GT(compared, 100);
}

struct gs1_case {
    const char* name;
    const char* element_string;
    std::string bytes;  // as ZXingReader reports them, GS (29) between fields
};

// Valid element strings over the dictionary: the GS1 General Specifications'
// examples (a GTIN with a date and a batch, an SSCC), logistic units with
// content and count, measures and prices, the 82-character set with '('
// escaped, both input forms, keys with two components, the coupons.
const gs1_case gs1_cases[] = {
    {"gtin_expiry_batch", "(01)09501101530003(17)250101(10)ABC123", "01095011015300031725010110ABC123"},
    {"batch_then_gtin", "(10)ABC(01)09501101530003(21)X1", "10ABC\x1d" "010950110153000321X1"},
    {"sscc", "(00)095011015000000013", "00095011015000000013"},
    {"sscc_content_count", "(00)095011015000000013(02)09501101530003(37)24",
     "00095011015000000013" "0209501101530003" "3724"},
    {"gtin_weight_price", "(01)09501101530003(3103)001250(3922)1250", "0109501101530003" "3103001250" "39221250"},
    {"ship_to", "(410)9501101020917(420)EC1A", "4109501101020917420EC1A"},
    {"origin_then_batch", "(01)09501101530003(422)250(10)LOT7", "0109501101530003422250\x1d" "10LOT7"},
    {"escaped_parentheses", "(01)09501101530003(10)A\\(1\\)", "010950110153000310A(1)"},
    {"brackets_with_parenthesis", "[01]09501101530003[21]AB(C[17]270101", "010950110153000321AB(C\x1d" "17270101"},
    {"cset82_whole", "(01)09501101530003(91)a!\"%&'\\()*+,-./:;<=>?_z",
     "010950110153000391a!\"%&'()*+,-./:;<=>?_z"},
    {"leap_days", "(01)09501101530003(11)240229(15)000229", "0109501101530003" "11240229" "15000229"},
    {"production_time", "(01)09501101530003(8008)261231235959", "0109501101530003" "8008261231235959"},
    {"recipient_birth_date", "(8018)950110153000000014(7250)20000229",
     "8018950110153000000014\x1d" "725020000229"},
    {"pay_to_iban", "(415)9501101530003(8020)A1(8007)NO9386011117947",
     "4159501101530003" "8020A1\x1d" "8007NO9386011117947"},
    {"ship_to_country_and_flag", "(00)095011015000000013(4307)DE(4321)1", "00095011015000000013" "4307DE\x1d" "43211"},
    {"route_and_package_type", "(00)095011015000000013(403)R66(7041)BX", "00095011015000000013" "403R66\x1d" "7041BX"},
    {"temperature_below_zero", "(00)095011015000000013(4331)000250-", "00095011015000000013" "4331000250-"},
    {"gmn", "(8013)1987654Ad4X4bL5ttr2310c2K", "80131987654Ad4X4bL5ttr2310c2K"},
    {"gdti_with_serial", "(253)9501101530003ABC-1", "2539501101530003ABC-1"},
    {"itip_and_serial", "(8006)095011015300030102(21)S", "8006095011015300030102\x1d" "21S"},
    {"signature", "(01)09501101530003(21)A1(8030)Ab-_9==", "0109501101530003" "21A1\x1d" "8030Ab-_9=="},
    {"protocol", "(01)09501101530003(7240)PROTO-1", "0109501101530003" "7240PROTO-1"},
    {"coupon", "(8110)106141416543213500110000310123196000", "8110106141416543213500110000310123196000"},
    {"positive_offer_coupon", "(8112)0106141416543210123456", "81120106141416543210123456"},
};

class gs1_scan : public testing::TestWithParam<gs1_case> {};

TEST_P(gs1_scan, reads_as_gs1_with_its_element_string) {
    const gs1_case& c = GetParam();
    const program_run run = run_barimg({"-GS1", c.element_string, "-PNG", "-D", "2", "-H", "40", "-C", "1"});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(hex(decode(decoder::zxing, run.out)), hex(c.bytes));
    scratch_dir dir;
    write_file(dir.path("gs1.png"), run.out);
    EXPECT_NE(run_program("ZXingReader", {dir.path("gs1.png")}).out.find("Identifier: ]C1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(corpus, gs1_scan, testing::ValuesIn(gs1_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(gs1_corpus, is_never_longer_than_zint) {
    int compared = 0, shorter = 0;
    std::string zint_refused;
    for (const gs1_case& c : gs1_cases) {
        const barimg::encode_result ours = barimg::encode_gs1_128(c.element_string, false, 1);
        ASSERT_TRUE(ours.symbol) << c.name;
        // zint 2.11 reads "[01]..." and, with --gs1parens, "(01)..." without escapes.
        const bool bracketed = c.element_string[0] == '[';
        const std::size_t theirs =
            bracketed ? zint_modules({"-b", "16", "--gs1"}, c.element_string)
                      : zint_modules({"-b", "16", "--gs1", "--gs1parens"}, c.element_string);
        if (theirs == 0) {
            zint_refused += std::string(" ") + c.name;
            continue;
        }
        ++compared;
        EXPECT_LE(ours.symbol->modules.size(), theirs) << c.name;
        shorter += ours.symbol->modules.size() < theirs;
    }
    std::cout << "of " << std::size(gs1_cases) << " element strings: " << compared << " compared, " << shorter
              << " shorter than zint's; zint refused" << zint_refused << "\n";
    EXPECT_GT(compared, 15);
}

// Coupon codes that zint 2.11's own coupon linter judges the same way:
// refused by barimg exactly when zint warns.
TEST(gs1_coupons, agree_with_zint) {
    const std::string coupon = "1" "0614141" "654321" "3500" "11" "0" "000";
    const auto replaced = [&](std::size_t at, char digit) {
        std::string changed = coupon;
        changed[at] = digit;
        return changed;
    };
    const std::vector<std::string> coupons = {
        coupon, coupon + "3261231", coupon + "1011000" "9", coupon + "1411000" "9", coupon + "1011500" "9",
        coupon + "21140000" "061414", coupon + "2114000" "7", coupon + "5" "9" "123456789012345", coupon + "6" "0" "123456",
        coupon + "6" "7" "1234567890123", coupon + "9" "6" "2" "9" "1", coupon + "9" "3" "0" "0" "0", coupon + "9" "0" "0" "0" "2",
        coupon + "8", replaced(0, '7'), replaced(21, '8'), coupon.substr(0, 14) + "6" "555555" + coupon.substr(18), coupon.substr(0, 22),
    };
    for (const std::string& value : coupons) {
        const bool barimg_refuses = run_barimg({"-GS1", "(8110)" + value, "-PNG"}).exit_status != 0;
        const bool zint_warns =
            run_program("zint", {"-b", "16", "--gs1", "--dump", "-d", "[8110]" + value}).err.find("AI (8110)") !=
            std::string::npos;
        EXPECT_EQ(barimg_refuses, zint_warns) << value;
    }
}

TEST(code128_auto_longest, more_bars_than_palette_entries_still_scan) {
    // 80 bytes alternating lower case and a control: B with a SHIFT before
    // every control, 120 symbol characters and some 370 bars.
    std::string shifts;
    for (int i = 0; i < 40; ++i) shifts += std::string{static_cast<char>('a' + i % 26), '\x01'};
    const program_run run = run_barimg({"-C128", shifts, "-PNG", "-D", "2", "-H", "40"});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(read_png_header(run.out)->palette_entries, 256);
    EXPECT_EQ(hex(decode(decoder::zxing, run.out)), hex(shifts));
    EXPECT_EQ(hex(decode(decoder::zbar, run.out)), hex(shifts));
    // Every bar is black: the one-bit form shows the same pixels.
    EXPECT_EQ(pixel_difference(run.out, run_barimg({"-C128", shifts, "-PNG1", "-D", "2", "-H", "40"}).out), "");

    // 80 Latin-1 bytes, alternating with digits so that no latch pays.
    std::string latin1;
    for (int i = 0; i < 40; ++i) latin1 += std::string{static_cast<char>(0xe0 + i % 26), static_cast<char>('0' + i % 10)};
    const program_run high = run_barimg({"-C128", latin1, "-PNG", "-D", "2", "-H", "40"});
    ASSERT_EQ(high.exit_status, 0);
    EXPECT_EQ(read_png_header(high.out)->palette_entries, 256);
    EXPECT_EQ(hex(decode(decoder::zxing, high.out)), hex(latin1));
}

}  // namespace
