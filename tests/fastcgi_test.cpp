// barimg.cgi as a FastCGI server: behind lighttpd's mod_fastcgi, and in
// spawn-fcgi pools on Unix sockets behind nginx with its cache, on free
// loopback ports and stopped by PID. Every answer equals the CGI answer; nginx answers 304 for
// a tag the client has; a pool killed under load loses no request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/fastcgi_pools.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

struct answer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (n == name) return v;
        return {};
    }
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Header lines up to the empty line, then the body; "\r\n" or "\n" line ends.
answer parse(const std::string& text, bool http) {
    answer a;
    std::size_t at = 0;
    bool first = http;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        if (line.empty()) {
            if (first) continue;
            break;
        }
        if (first) {  // "HTTP/1.1 200 OK"
            a.status = std::stoi(line.substr(line.find(' ') + 1));
            first = false;
            continue;
        }
        const std::size_t colon = line.find(':');
        const std::string name = lower(line.substr(0, colon));
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (name == "status")
            a.status = std::stoi(value);
        else
            a.headers.emplace_back(name, value);
    }
    if (!http) a.body = at <= text.size() ? text.substr(at) : "";
    return a;
}

struct request_case {
    const char* name;
    const char* method;
    std::string query;
    std::size_t body_bytes = 0;  // sent with a POST
};

const request_case request_cases[] = {
    {"ean13_png", "GET", "-JAN&4901234567894&-PNG"},
    {"code128_jpeg_with_caption", "GET", "-C128BC&Web+page&-C&2"},
    {"svg", "GET", "-JAN&4901234567894&-SVG&-C&2"},
    {"gs1", "GET", "-GS1&(01)09501101530003(17)250101&-PNG&-D&2"},
    {"refused_data", "GET", "-JAN&123&-PNG"},
    {"over_the_pixel_cap", "GET", "-JAN&4901234567894&-D&200&-H&300&-PNG"},
    {"head", "HEAD", "-JAN&4901234567894&-PNG"},
    {"no_query", "GET", ""},
    {"post", "POST", "-JAN&4901234567894&-PNG"},
};

answer cgi_answer(const request_case& c) {
    const std::vector<std::string> environment = {"QUERY_STRING=" + c.query, std::string("REQUEST_METHOD=") + c.method,
                                                  "GATEWAY_INTERFACE=CGI/1.1"};
    return parse(run_program(BARIMG_CGI_PROGRAM, {}, &environment).out, false);
}

answer fetch(int port, const request_case& c, const std::vector<std::string>& extra = {}) {
    scratch_dir dir;
    std::vector<std::string> arguments = {"-s", "-g", "-D", dir.path("headers"), "-o", dir.path("body")};
    if (std::string(c.method) == "HEAD") arguments.push_back("-I");
    if (std::string(c.method) == "POST") {
        write_file(dir.path("request_body"), std::string(c.body_bytes, 'x'));
        std::string body_file = "@";
        body_file += dir.path("request_body");
        arguments.insert(arguments.end(), {"-X", "POST", "--data-binary", body_file});
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/barimg.cgi" +
                        (c.query.empty() ? "" : "?" + c.query));
    run_program("curl", arguments);
    answer a = parse(read_file(dir.path("headers")), true);
    // curl -I writes the headers where the body would go.
    a.body = file_exists(dir.path("body")) && std::string(c.method) != "HEAD" ? read_file(dir.path("body")) : "";
    return a;
}

// The headers barimg.cgi sets, as the client must see them.
void expect_same_answer(const answer& over_http, const answer& cgi) {
    EXPECT_EQ(over_http.status, cgi.status);
    for (const char* name :
         {"content-type", "content-length", "etag", "cache-control", "x-content-type-options", "allow"})
        EXPECT_EQ(over_http.header(name), cgi.header(name)) << name;
    EXPECT_EQ(over_http.body, cgi.body);
}

class nginx_pools : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sockets_ = std::make_unique<scratch_dir>();
        for (const char* name : {"1.socket", "2.socket"})
            pools_.push_back(std::make_unique<fastcgi_pool>(sockets_->path(name), 2));
        nginx_ = std::make_unique<nginx_front>(std::vector<std::string>{pools_[0]->upstream(), pools_[1]->upstream()});
        up_ = nginx_->up() && pools_[0]->up() && pools_[1]->up();
        port_ = nginx_->port();
    }
    static void TearDownTestSuite() {
        nginx_.reset();
        pools_.clear();
        sockets_.reset();
    }
    void SetUp() override { ASSERT_TRUE(up_) << "nginx or the FastCGI pools did not start"; }

    static int port_;
    static bool up_;
    static std::unique_ptr<scratch_dir> sockets_;
    static std::vector<std::unique_ptr<fastcgi_pool>> pools_;
    static std::unique_ptr<nginx_front> nginx_;
};

int nginx_pools::port_ = 0;
bool nginx_pools::up_ = false;
std::unique_ptr<scratch_dir> nginx_pools::sockets_;
std::vector<std::unique_ptr<fastcgi_pool>> nginx_pools::pools_;
std::unique_ptr<nginx_front> nginx_pools::nginx_;

TEST_F(nginx_pools, answer_as_the_cgi_program_does_twice_over) {
    // The second round comes from nginx's cache where it may be cached.
    for (int round = 0; round < 2; ++round)
        for (const request_case& c : request_cases) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            expect_same_answer(fetch(port_, c), cgi_answer(c));
        }
}

TEST_F(nginx_pools, answer_304_to_a_tag_the_client_has) {
    const request_case c = {"conditional", "GET", "-JAN&4901234567894&-PNG&-C&3"};
    const answer first = fetch(port_, c);
    ASSERT_EQ(first.status, 200);
    const std::string tag = first.header("etag");
    ASSERT_FALSE(tag.empty());
    const answer again = fetch(port_, c, {"-H", "If-None-Match: " + tag});
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.header("etag"), tag);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(fetch(port_, c, {"-H", "If-None-Match: \"0-other\""}).status, 200);
}

TEST_F(nginx_pools, answer_405_in_full_whatever_body_comes_with_it) {
    // A body nobody reads: a connection closed with bytes unread is reset, which can cut
    // the 405 short or turn it into a 502. A few tries of each size, since it is a race.
    // Past nginx's client_max_body_size (1 MiB) the request reaches barimg without its body.
    const answer cgi = cgi_answer({"post", "POST", "-JAN&4901234567894&-PNG"});
    for (std::size_t bytes : {10000, 100000, 500000, 2000000}) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, attempt " + std::to_string(attempt));
            expect_same_answer(fetch(port_, {"post_with_a_body", "POST", "-JAN&4901234567894&-PNG", bytes}), cgi);
        }
    }
}

TEST_F(nginx_pools, answer_a_crowd_of_clients_over_kept_connections) {
    // Far more concurrent requests than processes, and more than they answer at once (64
    // each): nginx keeps what connections it wants, and not one request may wait on a
    // connection queued behind kept ones until it times out.
    const program_run load = load_with_distinct_images(port_, "'-C128&crowd-' .. n .. '&-PNG'",
                                                       {"-t", "2", "-c", "300", "-d", "3s", "--timeout", "2s"});
    expect_no_failed_request(load);
}

TEST_F(nginx_pools, lose_no_request_when_a_pool_dies_under_load) {
    program_run load;
    std::thread client([&] {
        load = load_with_distinct_images(port_, "'-C128&kill-test-' .. n .. '&-PNG&-H&' .. (n % 50 + 1)",
                                         {"-t", "2", "-c", "8", "-d", "4s"});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::vector<int> stopped = pools_[0]->stop();
    client.join();
    // Each process finished what it was drawing and ended (a zombie, or reaped, by now).
    for (int pid : stopped) {
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        const std::string text = file_exists(stat) ? read_file(stat) : "";
        EXPECT_TRUE(text.empty() || text[text.rfind(')') + 2] == 'Z') << pid << ": " << text;
    }
    expect_no_failed_request(load);
}

TEST(lighttpd_fastcgi, answers_as_the_cgi_program_does) {
    scratch_dir dir;
    const int port = free_loopback_port();
    const std::string lighttpd = file_exists("/usr/sbin/lighttpd") ? "/usr/sbin/lighttpd" : "lighttpd";
    background_process server(lighttpd, {"-D", "-f", std::string(BARIMG_SOURCE_DIR) + "/web/lighttpd-fastcgi.conf"},
                              {std::string("BARIMG_WEB_ROOT=") + BARIMG_SOURCE_DIR + "/web/www",
                               std::string("BARIMG_CGI=") + BARIMG_CGI_PROGRAM, "BARIMG_PORT=" + std::to_string(port),
                               "BARIMG_SOCKET=" + dir.path("barimg.socket")});
    ASSERT_TRUE(wait_for_port(port, 5000));
    for (int round = 0; round < 2; ++round)
        for (const request_case& c : request_cases) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            expect_same_answer(fetch(port, c), cgi_answer(c));
        }
}

TEST(lighttpd_fastcgi, readme_quotes_the_tested_configurations) {
    const std::string readme = read_file(std::string(BARIMG_SOURCE_DIR) + "/README.md");
    for (const char* file : {"/web/barimg-fastcgi.conf", "/web/nginx.conf"}) {
        const std::string text = read_file(std::string(BARIMG_SOURCE_DIR) + file);
        EXPECT_NE(readme.find("```\n" + text + "```"), std::string::npos) << file;
    }
}

}  // namespace
