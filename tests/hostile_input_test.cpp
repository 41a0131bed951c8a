// Hostile input to both entries: whatever the arguments or the query, a run
// exits 0 with a whole image or 1 with nothing written, and says nothing.
// Most cases run in process, through the same entry points the programs'
// mains call (run_main, http_answer); a few run the programs themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "front/driver.hpp"
#include "front/http.hpp"
#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

const std::vector<std::string> data_options = {"-JAN",   "-JANC",   "-UPC",   "-EAN",    "-NW7",   "-C39",
                                               "-C39C",  "-I25",    "-ITF",   "-ITFC",   "-C128A", "-C128AC",
                                               "-C128B", "-C128BC", "-C128C", "-C128CC"};
const std::vector<std::string> value_options = {"-W", "-D", "-H", "-C", "-DPI", "-BWR", "-O"};

// A run's outcome is either a whole image or nothing at all.
void expect_whole_or_nothing(const program_run& run, bool web, const std::string& what) {
    EXPECT_EQ(run.err, "") << what;
    if (run.exit_status == 1) {
        EXPECT_EQ(run.out, "") << what;
        return;
    }
    ASSERT_EQ(run.exit_status, 0) << what;
    std::string image = run.out;
    if (web) {
        const std::size_t end = image.find("\n\n");
        ASSERT_NE(end, std::string::npos) << what;
        ASSERT_EQ(image.rfind("Content-type: image/", 0), 0u) << what;
        image = image.substr(end + 2);
    }
    EXPECT_TRUE(load_image(image)) << what;
}

void expect_cgi_whole_or_400(const std::string& query, const std::string& what) {
    const std::vector<std::string> environment = {"QUERY_STRING=" + query};
    const program_run run = run_program(BARIMG_CGI_PROGRAM, {}, &environment);
    EXPECT_EQ(run.err, "") << what;
    if (run.exit_status == 1) {
        EXPECT_EQ(run.out.rfind("Status: 400 Bad Request\n", 0), 0u) << what;
        return;
    }
    expect_whole_or_nothing(run, true, what);
}

std::string as_query(const args& arguments) {
    std::string query;
    for (const std::string& a : arguments) {
        if (!query.empty()) query += '&';
        for (unsigned char c : a) {
            static const char hex[] = "0123456789ABCDEF";
            query += '%';
            query += hex[c >> 4];
            query += hex[c & 15];
        }
    }
    return query;
}

// What barimg's main does with these arguments, in this process: its
// standard output is a memory stream. Nothing reaches standard error here
// either way; the process cases check that.
program_run run_main_here(const args& arguments) {
    std::vector<const char*> argv = {"barimg"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const barimg::run_result result = barimg::run_main(static_cast<int>(argv.size()), argv.data(), out);
    std::fclose(out);
    program_run run;
    run.exit_status = result.exit_status;
    run.out.assign(buffer, size);
    std::free(buffer);
    return run;
}

// barimg.cgi's answer to a GET with this query, in this process.
void expect_answer_whole_or_400(const std::string& query, const std::string& what) {
    barimg::http_request request;
    request.query = query.c_str();
    const barimg::http_response answer = barimg::http_answer(request);
    if (answer.status == 400) {
        EXPECT_EQ(answer.bytes.rfind("Status: 400 Bad Request\n", 0), 0u) << what;
        return;
    }
    ASSERT_EQ(answer.status, 200) << what;
    const std::size_t end = answer.bytes.find("\n\n");
    ASSERT_NE(end, std::string::npos) << what;
    EXPECT_TRUE(load_image(answer.bytes.substr(end + 2))) << what;
}

// The same arguments through the command line, as a one-argument query and
// through barimg.cgi's answer, all in process.
void expect_sound_everywhere(const args& arguments, const std::string& what) {
    args command_line = arguments;
    if (command_line.size() == 1) command_line.push_back("-PNG");  // keep it off the query path
    expect_whole_or_nothing(run_main_here(command_line), false, what + " (arguments)");
    const std::string query = as_query(arguments);
    expect_whole_or_nothing(run_main_here({query}), true, what + " (query)");
    expect_answer_whole_or_400(query, what + " (cgi)");
}

// The same through the programs themselves, as a user runs them.
void expect_sound_as_processes(const args& arguments, const std::string& what) {
    args command_line = arguments;
    if (command_line.size() == 1) command_line.push_back("-PNG");
    expect_whole_or_nothing(run_barimg(command_line), false, what + " (arguments)");
    const std::string query = as_query(arguments);
    expect_whole_or_nothing(run_barimg({query}), true, what + " (query)");
    expect_cgi_whole_or_400(query, what + " (cgi)");
}

TEST(hostile_input, every_value_option_as_the_last_argument) {
    std::vector<std::string> all = data_options;
    all.insert(all.end(), value_options.begin(), value_options.end());
    for (const std::string& option : all) {
        const program_run run = run_barimg({"-JAN", "4901234567894", option});
        EXPECT_EQ(run.exit_status, 1) << option;
        EXPECT_EQ(run.out, "") << option;
        expect_whole_or_nothing(run_barimg({"-JAN&4901234567894&" + option}), true, option + " in a query");
    }
}

TEST(hostile_input, data_of_every_awkward_length_for_every_option) {
    for (const std::string& option : data_options)
        for (std::size_t length : {0u, 1u, 6u, 7u, 30u, 31u, 32u, 254u, 255u, 256u, 5000u}) {
            const char fill = option.find("C128C") != std::string::npos || option.find("I25") != std::string::npos ||
                                      option.find("ITF") != std::string::npos || option.find("J") != std::string::npos ||
                                      option == "-UPC" || option == "-EAN"
                                  ? '0'
                                  : 'a';
            for (int width_class : {1, 6})
                expect_sound_everywhere({option, std::string(length, fill), "-W", std::to_string(width_class), "-C", "2"},
                                        option + " length " + std::to_string(length));
        }
}

// Bytes 1 to 31 and 128 to 255, in eight shards that run side by side.
class hostile_bytes : public testing::TestWithParam<int> {};

TEST_P(hostile_bytes, control_and_high_bytes_in_every_field) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 32) byte = 128;
        if (byte % 8 != GetParam()) continue;
        const std::string b(1, static_cast<char>(byte));
        const std::string what = "byte " + std::to_string(byte);
        expect_sound_everywhere({"-C128B", "ab" + b + "cd", "-PNG", "-C", "1"}, what + " in Code 128 data");
        expect_sound_everywhere({"-C39", b + "X", "-C", "5"}, what + " in Code 39 data");
        expect_sound_everywhere({"-NW7", "a" + b + "b"}, what + " in NW-7 data");
        expect_sound_everywhere({"-JANC", "49012345678" + b}, what + " in EAN data");
        expect_sound_everywhere({"-ITFC", "123" + b}, what + " in ITF data");
        expect_sound_everywhere({"-C39", "AB", "-W", b + "2", "-D", "2" + b, "-H", b, "-C", b + b}, what + " in values");
        expect_sound_everywhere({"-C39", "AB", "-" + b, b + "-PNG", "-PNG" + b}, what + " around options");
    }
}

INSTANTIATE_TEST_SUITE_P(shards, hostile_bytes, testing::Range(0, 8));

TEST(hostile_input, huge_and_negative_numbers) {
    const std::vector<std::string> numbers = {"-1",          "-2147483648", "-2147483649",          "2147483647",
                                              "2147483648",  "4294967297",  "99999999999999999999", "+0",
                                              "  -0",        "65500",       "65501",                "0x10",
                                              "1e9",         "-99999999999999999999999999"};
    for (const char* option : {"-W", "-D", "-H", "-C", "-DPI", "-BWR"})
        for (const std::string& n : numbers) expect_sound_everywhere({"-C128BC", "big", option, n}, option + (" " + n));
    // Lengths at every resolution's ends.
    for (const char* length : {"99999999999999999999mm", "1000000in", "65500mm", "0.000001in", "9.999999in", "0mm"})
        for (const char* dpi : {"1", "10000"})
            for (const std::string option : {"-D", "-H"})
                expect_sound_everywhere({"-C128BC", "big", option, length, "-DPI", dpi},
                                        option + ' ' + length + " at " + dpi);
}

// Every size is computed with checked arithmetic: values at and past the
// int and 64-bit ranges, alone and together, give a whole image or a
// refusal, never a wrapped size (the sanitizer build turns any overflow
// into a failure).
TEST(hostile_input, extreme_sizes_in_every_combination) {
    const std::vector<std::string> values = {"0",          "1",          "65500",               "65501",
                                             "2147483647", "4294967297", "9223372036854775808", "-2147483648"};
    for (const std::string& d : values)
        for (const std::string& h : values)
            for (const std::string& q : values)
                for (const char* w : {"1", "6"})
                    expect_sound_everywhere({"-JAN", "4901234567894", "-W", w, "-D", d, "-H", h, "-Q", q, "-PNG1"},
                                            "-W " + std::string(w) + " -D " + d + " -H " + h + " -Q " + q);
    // The retail layout and the bearer-bar frame add to the sizes.
    for (const std::string& d : values)
        for (const std::string& h : values)
            for (const char* bearer : {"0", "100"}) {
                expect_sound_everywhere({"-ITF14", "15400141288763", "-W", "6", "-D", d, "-H", h, "-BEARER", bearer,
                                         "-C", "5", "-PNG1"},
                                        "ITF-14 -D " + d + " -H " + h + " -BEARER " + bearer);
                expect_sound_everywhere({"-ISBN", "978-4-10-109205-8+52495", "-D", d, "-H", h, "-Q", bearer, "-C", "5",
                                         "-RETAIL", "-V1", "-PNG1"},
                                        "ISBN -D " + d + " -H " + h + " -Q " + bearer);
            }
    // The cases that once wrapped round to images of the wrong size.
    const args wrapped[] = {
        {"-JAN", "4901234567894", "-D", "2028300369", "-W", "4", "-Q", "1136835031", "-PNG"},
        {"-JAN", "4901234567894", "-W", "6", "-D", "2147483647", "-Q", "500000000", "-SVG"},
        {"-C128B", "x", "-W", "6", "-D", "357913942", "-Q", "1"},
        {"-C39", "X", "-W", "4294967297"},
    };
    for (const args& a : wrapped) EXPECT_EQ(run_main_here(a).exit_status, 1) << a[3] << " " << a[5];
}

TEST(hostile_input, a_few_as_processes) {
    expect_sound_as_processes({"-C128B", "ab\x01" "cd", "-PNG", "-C", "1"}, "a control byte");
    expect_sound_as_processes({"-JAN", "4901234567894", "-D", "2147483647", "-Q", "2147483647"}, "huge sizes");
    expect_sound_as_processes({"-C39", std::string(5000, 'a'), "-W", "6"}, "long data");
}

TEST(hostile_input, sizes_at_the_limits) {
    const struct {
        const char* name;
        args arguments;
        int exit_status;
    } cases[] = {
        // 98 modules' worth of 668 pixels is 65,464 wide, within the JPEG limit; 669 passes it.
        {"widest_jpeg", {"-JAN", "4901234567894", "-D", "668"}, 0},
        {"too_wide", {"-JAN", "4901234567894", "-D", "669"}, 1},
        {"tallest", {"-JAN", "4901234567894", "-H", "65500", "-PNG1"}, 0},
        {"widest_vertical_with_caption", {"-JAN", "4901234567894", "-H", "65490", "-C", "1", "-V1"}, 0},
        {"too_tall_with_caption", {"-JAN", "4901234567894", "-H", "65491", "-C", "1"}, 1},
        // 9,800 x 3,423 is just under 2^25 pixels; one row more passes it.
        {"most_pixels", {"-JAN", "4901234567894", "-D", "100", "-H", "3423", "-PNG1"}, 0},
        {"too_many_pixels", {"-JAN", "4901234567894", "-D", "100", "-H", "3424", "-PNG1"}, 1},
        {"width_class_times_unit_overflows", {"-JAN", "4901234567894", "-W", "6", "-D", "1073741824"}, 1},
        {"code128_at_class_6_huge_unit", {"-C128B", std::string(31, 'x'), "-W", "6", "-D", "100000"}, 1},
    };
    for (const auto& c : cases) {
        const program_run run = run_barimg(c.arguments);
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name;
        expect_whole_or_nothing(run, false, c.name);
    }
}

TEST(hostile_input, queries_of_separators_and_escapes) {
    scratch_dir dir;
    const std::string named = dir.path("named-by-query");
    const std::vector<std::string> queries = {
        std::string(5000, '&'),
        std::string(5000, '%'),
        "-JAN&4901234567894&-PNG&" + std::string(5000, '&'),
        "-JAN&4901234567894&" + std::string(3000, '%') + "&-PNG",
        "-JAN&4901234567894&-PNG%",
        "-JAN&4901234567894&-PNG%2",
        "-C39&AB%",
        "-O&" + named + "&-JAN&4901234567894",
        "-O",
        "%2D%4F&x&-C39&X",
        std::string(20000, '+'),
        std::string(10000, '\\') + "-C39&X",
        "-C39&" + std::string(100000, 'A'),
        "%00",
        "-C39%00&X",
    };
    for (const std::string& query : queries) {
        const std::string what = "query " + query.substr(0, 40);
        expect_whole_or_nothing(run_barimg({query}), true, what);
        expect_cgi_whole_or_400(query, what);
    }
    EXPECT_FALSE(file_exists(named));
}

TEST(hostile_input, long_arguments_everywhere) {
    // Each argument stays under the kernel's 128 KiB limit even when encoded as a query.
    const std::string huge(40000, 'W');
    expect_sound_everywhere({"-C39", huge}, "huge data");
    expect_sound_everywhere({"-C39", "X", huge.substr(0, 20000), huge.substr(0, 20000)}, "huge strays");
    expect_sound_everywhere({"-C39", "X", "-W", std::string(5000, '1')}, "huge number");
    scratch_dir dir;
    const program_run run = run_barimg({"-C39", "X", "-O", dir.path(std::string(5000, 'n'))});
    EXPECT_EQ(run.exit_status, 1);  // no file system takes such a name
    EXPECT_EQ(run.out, "");
}

}  // namespace
