// The CGI query: decoding, splitting, and both programs answering a query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/cgi_query.hpp"
#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

// The strings are std::string because some rows hold a NUL, which would end a C string:
// std::string("A\0", 2) keeps both bytes. The name becomes part of the test's name, so it must be
// unique and use letters, digits and underscores.
struct decode_case {
    const char* name;
    std::string query;
    std::string decoded;
    bool clean = true;  // false: a decoded NUL refuses the query
};

// Each row pins what a single pass gives. In "%252B" the "%25" becomes "%" and the "2B" after it
// is copied, so the result is "%2B"; a second pass would make it "+". In "%%41" the first "%" has
// no two hex digits after it and stays, then "%41" becomes "A". A raw backslash goes while one
// from "%5C" stays, so backslashes cannot be stripped after decoding.
const decode_case decode_cases[] = {
    {"escaped_minus_either_case", "%2d%2DJAN", "--JAN"},
    {"plus_is_space", "A+B", "A B"},
    {"escaped_plus_stays", "A%2BB", "A+B"},
    {"backslash_dropped", "A\\B", "AB"},
    {"escaped_backslash_stays", "A%5CB", "A\\B"},
    {"escaped_ampersand", "A%26B", "A&B"},
    {"decoded_percent_not_decoded_again", "%252B", "%2B"},
    {"lone_percent_at_end", "100%", "100%"},
    {"percent_one_digit_at_end", "A%4", "A%4"},
    {"percent_not_hex", "%zz%4g", "%zz%4g"},
    {"percent_before_escape", "%%41", "%A"},
    {"many_percents", std::string(3000, '%'), std::string(3000, '%')},
    {"nul_is_kept_and_refuses", "-JAN%00&x", std::string("-JAN\0&x", 7), false},
    {"nul_at_the_end", "%41%00", std::string("A\0", 2), false},
    {"escaped_zero_digit_is_no_nul", "%30%300", "000"},
    {"high_bytes", "%e9%FF", "\xe9\xff"},
    {"empty", "", ""},
};

class query_decoding : public testing::TestWithParam<decode_case> {};

TEST_P(query_decoding, decodes_in_one_pass) {
    // A copy, because decode_query rewrites its argument in place and the parameter is const.
    std::string query = GetParam().query;
    // A false result does not cut the decoding short: "-JAN%00&x" is refused, yet the next check
    // still expects all seven bytes, those after the NUL included.
    EXPECT_EQ(barimg::decode_query(query), GetParam().clean);
    EXPECT_EQ(query, GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(cases, query_decoding, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(query_splitting, gives_no_empty_tokens) {
    using tokens = std::vector<std::string_view>;
    EXPECT_EQ(barimg::split_query("-JAN&4901234567894&-PNG"), (tokens{"-JAN", "4901234567894", "-PNG"}));
    EXPECT_EQ(barimg::split_query("&&-JAN&&&1&"), (tokens{"-JAN", "1"}));
    EXPECT_EQ(barimg::split_query(""), tokens{});
    EXPECT_EQ(barimg::split_query(std::string(5000, '&')), tokens{});
}

// Both end with the blank line that closes the headers, so cutting png_header.size() bytes off an
// answer leaves the image from its first byte.
const std::string png_header = "Content-type: image/png\n\n", jpeg_header = "Content-type: image/jpeg\n\n";

// Gives the reference output for the query tests: the same tokens as separate arguments, run with
// -WEB. The status is checked with EXPECT because ASSERT returns without a value, which a function
// returning a string does not allow.
std::string web_image(const std::vector<std::string>& arguments) {
    std::vector<std::string> with_web = arguments;
    with_web.push_back("-WEB");
    const program_run run = run_barimg(with_web);
    EXPECT_EQ(run.exit_status, 0);
    return run.out;
}

TEST(query_runs, answer_with_the_header_and_the_image) {
    const program_run run = run_barimg({"-JAN&4901234567894&-PNG"});
    EXPECT_EQ(run.exit_status, 0);
    // ASSERT, since the next line cuts the header off: with an answer shorter than the header,
    // substr would throw std::out_of_range.
    ASSERT_EQ(run.out.substr(0, png_header.size()), png_header);
    const auto header = read_png_header(run.out.substr(png_header.size()));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 98);
    EXPECT_EQ(header->height, 16);

    const program_run jpeg = run_barimg({"-JAN&4901234567894"});
    EXPECT_EQ(jpeg.exit_status, 0);
    EXPECT_EQ(jpeg.out.substr(0, jpeg_header.size()), jpeg_header);
    EXPECT_EQ(run_barimg({"-JAN&4901234567894&-PNG1"}).out.substr(0, png_header.size()), png_header);
}

// Decoding comes before splitting, so an escaped "&" still separates: "-C39&A%26B&-PNG" becomes
// the tokens -C39, A, B and -PNG, and the expected image is that of A alone, the stray B changing
// nothing. "%2DpNg" becomes "-pNg", which must work like -PNG.
TEST(query_runs, walk_the_decoded_tokens_like_arguments) {
    const struct {
        const char* name;
        std::string query;
        std::vector<std::string> same_as;
    } cases[] = {
        {"plus_in_data", "-C39&A+B&-PNG&-C&2", {"-C39", "A B", "-PNG", "-C", "2"}},
        {"escaped_plus", "-C39&A%2BB&-PNG&-C&2", {"-C39", "A+B", "-PNG", "-C", "2"}},
        {"escaped_option_name", "%2dc39&AB&%2DpNg", {"-C39", "AB", "-PNG"}},
        {"neighbours_across_ampersands", "-C39&&&AB&&-PNG", {"-C39", "AB", "-PNG"}},
        {"escaped_ampersand_splits", "-C39&A%26B&-PNG", {"-C39", "A", "-PNG"}},
        {"backslash_removed", "-C39&A\\B&-PNG&-C&1", {"-C39", "AB", "-PNG", "-C", "1"}},
        {"escaped_backslash", "-NW7&a1%5C2b&-PNG", {"-NW7", "a1\\2b", "-PNG"}},
    };
    for (const auto& c : cases) {
        const program_run run = run_barimg({c.query});
        EXPECT_EQ(run.exit_status, 0) << c.name;
        EXPECT_EQ(run.out, web_image(c.same_as)) << c.name;
    }
}

TEST(query_runs, o_is_consumed_and_opens_nothing) {
    scratch_dir dir;
    const std::string target = dir.path("never.png");
    // -O has to take the path after it as its value, so that the output equals that of a run
    // without either token.
    const program_run run = run_barimg({"-O&" + target + "&-JAN&4901234567894&-PNG"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, web_image({"-JAN", "4901234567894", "-PNG"}));
    EXPECT_FALSE(file_exists(target));
    // "-O" took "-PNG" as its value here, so the JPEG default stays.
    EXPECT_EQ(run_barimg({"-JAN&4901234567894&-O&-PNG"}).out.substr(0, jpeg_header.size()), jpeg_header);
}

// The exit status is the sole sign of a refusal here, as both streams stay empty. The CGI program
// differs: it answers a refused query with a 400 and the reason.
TEST(query_runs, rejected_queries_write_nothing) {
    const std::vector<std::string> queries = {"",         "&&&", "-PNG", "-JAN&123", "-JAN", "%",
                                              "-JAN&4901234567894&-W&9", "-C39&" + std::string(300, 'A'),
                                              // A decoded NUL refuses the whole query, options after it included.
                                              "-C128&a%00b&-PNG", "-JAN%264901234567894%00&-PNG", "%00"};
    for (const std::string& query : queries) {
        const program_run run = run_barimg({query});
        EXPECT_EQ(run.exit_status, 1) << query;
        EXPECT_EQ(run.out, "") << query;
        EXPECT_EQ(run.err, "") << query;
    }
}

// The query travels in the environment, and the argument list stays empty. The address is passed
// even when the list has no entries, so a run without QUERY_STRING is an empty list, not null.
program_run run_cgi(const std::vector<std::string>& environment) {
    return run_program(BARIMG_CGI_PROGRAM, {}, &environment);
}

TEST(cgi_entry, runs_the_query_string_as_barimg_would) {
    const std::string query = "-C128BC&barimg%20cgi&-PNG&-C&3";
    const program_run cgi = run_cgi({"QUERY_STRING=" + query, "GATEWAY_INTERFACE=CGI/1.1"});
    EXPECT_EQ(cgi.exit_status, 0);
    EXPECT_EQ(cgi.err, "");
    // The image barimg draws for the query, after the headers of an image endpoint.
    const cgi_answer answer = split_cgi_answer(cgi.out);
    // Just the bodies can be compared whole, since the CGI program writes more headers than barimg
    // does. The size of this body also gives the Content-Length expected below.
    const cgi_answer barimg = split_cgi_answer(run_barimg({query}).out);
    EXPECT_EQ(answer.body, barimg.body);
    // rfind with position 0 can match at the start and nowhere else, so this is a prefix test. It
    // fixes the order of the first three headers and stops after the opening quote of the ETag,
    // whose value is left open.
    EXPECT_EQ(answer.headers.rfind("Content-type: image/png\nContent-Length: " + std::to_string(barimg.body.size()) +
                                       "\nETag: \"",
                                   0),
              0u)
        << answer.headers;
    EXPECT_NE(answer.headers.find("\nCache-Control: public, max-age=31536000, immutable\n"), std::string::npos);
    EXPECT_NE(answer.headers.find("\nX-Content-Type-Options: nosniff\n"), std::string::npos);
}

TEST(cgi_entry, answers_400_with_the_reason) {
    const struct {
        const char* name;
        std::vector<std::string> environment;
        const char* reason;
    } cases[] = {
        {"missing", {}, "no query"},
        {"empty", {"QUERY_STRING="}, "no query"},
        {"length", {"QUERY_STRING=-JAN&123&-PNG"}, "EAN/UPC data must be 7, 8, 12 or 13 digits"},
        {"width_class", {"QUERY_STRING=-JAN&4901234567894&-W&0"}, "width class"},
        {"no_symbology", {"QUERY_STRING=-PNG"}, "no symbology"},
        {"refused_data", {"QUERY_STRING=-ITF&12a"}, "decimal digits"},
        {"nul", {"QUERY_STRING=-C128&a%00b&-PNG"}, "the query holds a NUL byte (%00)"},
        {"nul_in_an_option", {"QUERY_STRING=-JAN&4901234567894&-P%00NG"}, "the query holds a NUL byte (%00)"},
        {"nw7_without_stop", {"QUERY_STRING=-NW7&a123"}, "NW-7 data must end with a stop letter (a-d)"},
    };
    const std::string status = "Status: 400 Bad Request\n";
    for (const auto& c : cases) {
        const program_run run = run_cgi(c.environment);
        EXPECT_EQ(run.err, "") << c.name;
        ASSERT_EQ(run.out.substr(0, status.size()), status) << c.name;
        EXPECT_NE(run.out.find("Content-type: text/plain"), std::string::npos) << c.name;
        const std::string body = run.out.substr(run.out.find("\n\n") + 2);
        EXPECT_NE(body.find(c.reason), std::string::npos) << c.name << ": " << body;
        // The first newline has to be the last character: in a body of 9 characters, find must
        // give 8.
        EXPECT_EQ(body.find('\n'), body.size() - 1) << c.name;  // one line
    }
}

// A null setting leaves BARIMG_MAX_PIXELS out of the environment, which is a different case from
// "lots" or "0", values that are present but keep the default.
struct cap_case {
    const char* name;
    const char* setting;  // BARIMG_MAX_PIXELS, or null
    const char* query;
    const char* refusal;  // null: the image is served
};

// 98 x 16 pixels; 19,600 x 300 (5.9 million); 29,400 x 1,000 (29.4 million).
const cap_case cap_cases[] = {
    {"small_under_default", nullptr, "-JAN&4901234567894&-PNG", nullptr},
    {"large_over_default", nullptr, "-JAN&4901234567894&-PNG&-D&200&-H&300",
     "the image would exceed the server's limit of 4194304 pixels"},
    {"large_under_raised_cap", "10000000", "-JAN&4901234567894&-PNG&-D&200&-H&300", nullptr},
    {"small_over_lowered_cap", "100", "-JAN&4901234567894&-PNG", "the image would exceed the server's limit of 100 pixels"},
    {"unreadable_keeps_default", "lots", "-JAN&4901234567894&-PNG&-D&200&-H&300",
     "the image would exceed the server's limit of 4194304 pixels"},
    {"above_program_limit_is_capped", "99999999999", "-JAN&4901234567894&-PNG1&-D&300&-H&1000", nullptr},
    {"program_limit_still_holds", "99999999999", "-JAN&4901234567894&-PNG1&-D&300&-H&2000",
     "the image would be too large"},
    // The EAN-13 is 98 x 16 = 1,568 pixels: the cap is the most allowed.
    {"exactly_at_the_cap", "1568", "-JAN&4901234567894&-PNG", nullptr},
    {"one_over_the_cap", "1567", "-JAN&4901234567894&-PNG", "the image would exceed the server's limit of 1567 pixels"},
    {"zero_keeps_default", "0", "-JAN&4901234567894&-PNG&-D&200&-H&300",
     "the image would exceed the server's limit of 4194304 pixels"},
    {"zero_serves_small", "0", "-JAN&4901234567894&-PNG", nullptr},
};

class cgi_pixel_cap : public testing::TestWithParam<cap_case> {};

// The sizes grow from the 98 x 16 symbol: -D 200 and -H 300 make 19,600 x 300 = 5,880,000 pixels,
// above the default of 4,194,304 but below a cap of 10,000,000. With the cap set to 99999999999,
// 29,400 x 1,000 is served and 29,400 x 2,000 = 58,800,000 is refused with another message, so the
// variable cannot lift the program's own limit.
TEST_P(cgi_pixel_cap, bounds_what_one_request_may_cost) {
    const cap_case& c = GetParam();
    std::vector<std::string> environment = {std::string("QUERY_STRING=") + c.query};
    if (c.setting) environment.push_back(std::string("BARIMG_MAX_PIXELS=") + c.setting);
    const program_run cgi = run_cgi(environment);
    if (c.refusal) {
        EXPECT_EQ(cgi.exit_status, 1);
        EXPECT_EQ(cgi.out, cgi_refusal(c.refusal));
    } else {
        EXPECT_EQ(cgi.exit_status, 0);
        EXPECT_EQ(cgi.out.rfind("Content-type: image/png\nContent-Length: ", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(requests, cgi_pixel_cap, testing::ValuesIn(cap_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same 19,600 x 300 pixels that the CGI program refuses by default have to pass here. A plain
// TEST may share the fixture's name, because the parameterized suite is registered as
// requests/cgi_pixel_cap.
TEST(cgi_pixel_cap, leaves_the_command_line_at_the_program_limit) {
    EXPECT_EQ(run_barimg({"-JAN", "4901234567894", "-PNG1", "-D", "200", "-H", "300"}).exit_status, 0);
}

}  // namespace
