// barimg.cgi behind a real lighttpd, started with the project's own
// configuration on a free loopback port, fetched with curl.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

// One reply as curl saw it: headers holds the raw header dump with its CRLF line ends, body the
// bytes exactly as received, so an image can be decoded from it.
struct http_answer {
    int status = 0;
    std::string headers;
    std::string body;
};

// One server is started for the whole suite. The members are static because GoogleTest builds a
// new fixture object for each test.
class web_server : public testing::Test {
protected:
    static void SetUpTestSuite() {
        port_ = free_loopback_port();
        // The program as installed, with what a packager's or an editor's files leave beside it.
        bin_ = std::make_unique<scratch_dir>();
        std::filesystem::create_symlink(BARIMG_CGI_PROGRAM, bin_->path("barimg.cgi"));
        for (const char* left : {"barimg.cgi~", "barimg.cgi.bak", "barimg.cgi.dpkg-old"})
            write_file(bin_->path(left), "not to be served\n");
        const std::string lighttpd = file_exists("/usr/sbin/lighttpd") ? "/usr/sbin/lighttpd" : "lighttpd";
        // -D keeps lighttpd in the foreground, so the process started here stays the server
        // itself. The configuration takes its paths and port from these variables.
        server_ = std::make_unique<background_process>(
            lighttpd, std::vector<std::string>{"-D", "-f", std::string(BARIMG_SOURCE_DIR) + "/web/lighttpd.conf"},
            std::vector<std::string>{std::string("BARIMG_WEB_ROOT=") + BARIMG_SOURCE_DIR + "/web/www",
                                     "BARIMG_CGI=" + bin_->path("barimg.cgi"),
                                     "BARIMG_PORT=" + std::to_string(port_)});
        // The result is kept for SetUp, whose ASSERT then fails each test before its body runs.
        up_ = wait_for_port(port_, 5000);
    }
    // The server goes first, since it runs the program through the link in bin_.
    static void TearDownTestSuite() {
        server_.reset();
        bin_.reset();
    }

    void SetUp() override { ASSERT_TRUE(up_) << "lighttpd did not start on port " << port_; }

    // The body goes to a file, so curl's standard output holds nothing but the status code; output
    // that is no number gives 0. -g stops curl from expanding brackets and braces in the URL.
    static http_answer fetch(const std::string& path) {
        scratch_dir dir;
        const program_run run =
            run_program("curl", {"-s", "-g", "-D", dir.path("headers"), "-o", dir.path("body"), "-w", "%{http_code}",
                                 "http://127.0.0.1:" + std::to_string(port_) + path});
        return {std::atoi(run.out.c_str()), read_file(dir.path("headers")), read_file(dir.path("body"))};
    }

    static int port_;
    static bool up_;
    static std::unique_ptr<background_process> server_;
    static std::unique_ptr<scratch_dir> bin_;
};

int web_server::port_ = 0;
bool web_server::up_ = false;
std::unique_ptr<background_process> web_server::server_;
std::unique_ptr<scratch_dir> web_server::bin_;

// The line end is part of the search, so a value with anything after it, such as an added charset,
// does not match. Case counts too.
bool has_header(const std::string& headers, const std::string& line) {
    return headers.find(line + "\r\n") != std::string::npos;
}

TEST_F(web_server, serves_the_png_of_a_query) {
    const http_answer answer = fetch("/cgi-bin/barimg.cgi?-JAN&4901234567894&-PNG");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(has_header(answer.headers, "Content-type: image/png")) << answer.headers;
    const auto header = read_png_header(answer.body);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 98);
    EXPECT_EQ(header->height, 16);
    EXPECT_EQ(decode(decoder::zxing, answer.body), "4901234567894");
}

// %2D becomes -, + a space and %2B a plus sign, so Web+page%2B1 must decode as "Web page+1". No
// format is named, and JPEG is expected.
TEST_F(web_server, serves_jpeg_and_encoded_queries) {
    const http_answer answer = fetch("/cgi-bin/barimg.cgi?%2DC128BC&Web+page%2B1&-D&2&-H&40&-C&2");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(has_header(answer.headers, "Content-type: image/jpeg")) << answer.headers;
    EXPECT_EQ(decode(decoder::zbar, answer.body), "Web page+1");
    EXPECT_EQ(decode(decoder::zxing, answer.body), "Web page+1");
}

// In turn: too few digits, no query at all, an odd digit count for Code 128 set C, which codes
// pairs, and good data with a bad -D value.
TEST_F(web_server, rejects_bad_queries_with_400_and_a_reason) {
    for (const char* path : {"/cgi-bin/barimg.cgi?-JAN&123&-PNG", "/cgi-bin/barimg.cgi",
                             "/cgi-bin/barimg.cgi?-C128C&12345", "/cgi-bin/barimg.cgi?-JAN&4901234567894&-D&9999"}) {
        const http_answer answer = fetch(path);
        EXPECT_EQ(answer.status, 400) << path;
        EXPECT_TRUE(has_header(answer.headers, "Content-type: text/plain; charset=us-ascii")) << path;
        EXPECT_FALSE(answer.body.empty()) << path;
    }
}

// Needs no server, hence a plain TEST. The file must appear byte for byte between the fences, its
// final newline included.
TEST(web_server_docs, readme_quotes_the_tested_cgi_configuration) {
    const std::string snippet = read_file(std::string(BARIMG_SOURCE_DIR) + "/web/barimg-cgi.conf");
    const std::string readme = read_file(std::string(BARIMG_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find("```\n" + snippet + "```"), std::string::npos);
}

TEST_F(web_server, serves_the_page) {
    const http_answer answer = fetch("/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(answer.body.find("cgi-bin/barimg.cgi"), std::string::npos);
}

// barimg.cgix would pass a prefix match and the trailing slash a path-info match. The body check
// catches a leftover sent as a static file.
TEST_F(web_server, serves_the_program_at_its_exact_url_and_nothing_beside_it) {
    for (const char* path : {"/cgi-bin/barimg.cgi~", "/cgi-bin/barimg.cgi.bak", "/cgi-bin/barimg.cgi.dpkg-old",
                             "/cgi-bin/barimg.cgi/", "/cgi-bin/barimg.cgix?-JAN&4901234567894"}) {
        const http_answer answer = fetch(path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.body.find("not to be served"), std::string::npos) << path;
    }
}

// The web root is web/www, so /www/index.html would be found only if web itself, where the
// configuration lies, were served.
TEST_F(web_server, never_serves_its_own_configuration) {
    for (const char* path : {"/lighttpd.conf", "/barimg-cgi.conf", "/../lighttpd.conf", "/www/index.html"})
        EXPECT_EQ(fetch(path).status, 404) << path;
}

}  // namespace
