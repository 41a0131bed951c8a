// barimg.cgi's FastCGI server against hostile and unlucky clients, straight
// at its socket: connections that send nothing, a byte at a time, a cut-off
// header, a parameter without end, a body without end, management records,
// a crowd of idle ones. Meanwhile nginx's requests are answered, and the
// process stays small. Also: kept connections at the cap, a stop while an
// answer is being written, and FCGI_WEB_SERVER_ADDRS. Every wait is bounded,
// and every process is stopped by PID.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fastcgi_client.hpp"
#include "support/fastcgi_pools.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using namespace std::chrono_literals;

// The pool's request time, in seconds, short so that the tests are.
constexpr int request_seconds = 2;
// How long a hostile connection may stay open past it.
constexpr int closing_slack_ms = 3000;

// Connections to a pool's socket, some fed from a thread of their own until
// fed enough, refused, or stopped.
class hostile_client {
public:
    explicit hostile_client(std::string socket) : socket_(std::move(socket)) {}
    ~hostile_client() { stop(); }

    void open(int count) {
        for (int i = 0; i < count; ++i) connections_.push_back(raw_connection::unix_socket(socket_));
    }
    void send(const std::string& bytes) { connections_.back().send(bytes); }
    // `piece` bytes of `bytes` (round and round) every `interval`, on the last connection.
    void feed(std::string bytes, std::size_t piece, std::chrono::milliseconds interval, std::size_t limit) {
        raw_connection& c = connections_.back();
        feeders_.emplace_back([this, &c, bytes = std::move(bytes), piece, interval, limit] {
            const auto until = std::chrono::steady_clock::now() + 10s;
            for (std::size_t at = 0; !stopping_ && sent_ < limit && std::chrono::steady_clock::now() < until;) {
                std::string next = bytes.substr(at, piece);
                if (next.size() < piece) next += bytes.substr(0, piece - next.size());
                if (!c.send(next, 500)) break;
                sent_ += next.size();
                at = (at + piece) % bytes.size();
                std::this_thread::sleep_for(interval);
            }
        });
    }
    void stop() {
        stopping_ = true;
        for (std::thread& t : feeders_) t.join();
        feeders_.clear();
    }
    // Whether the pool closes every connection within the time; what it answered on the last.
    bool all_closed_by_peer(int milliseconds) {
        if (connections_.empty()) return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        answer_ = connections_.back().read_answer(milliseconds).out;
        for (raw_connection& c : connections_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (!c.closed_by_peer(static_cast<int>(std::max<long long>(left.count(), 0)))) return false;
        }
        return true;
    }
    const std::string& answer() const { return answer_; }
    std::size_t sent() const { return sent_; }

private:
    std::string socket_;
    std::vector<raw_connection> connections_;
    std::vector<std::thread> feeders_;
    std::atomic<bool> stopping_ = false;
    std::atomic<std::size_t> sent_ = 0;
    std::string answer_;
};

const std::string post_head = fastcgi_begin(1, false) +
                              fastcgi_record(fcgi::params, 1, fastcgi_pair("REQUEST_METHOD", "POST")) +
                              fastcgi_record(fcgi::params, 1, "");

struct hostile_case {
    const char* name;
    std::function<void(hostile_client&)> start;
    std::function<void(hostile_client&)> check = nullptr;  // once the hostile connections are closed
};

const hostile_case hostile_cases[] = {
    {"idle", [](hostile_client& c) { c.open(1); }},
    {"one_byte_every_half_second",
     [](hostile_client& c) {
         c.open(1);
         c.feed(fastcgi_get("-JAN&4901234567894&-PNG"), 1, 500ms, 1 << 20);
     }},
    {"cut_off_header",
     [](hostile_client& c) {
         c.open(1);
         c.send(std::string("\x01\x01\x00", 3));
     }},
    {"parameter_of_a_gigabyte",
     [](hostile_client& c) {
         c.open(1);
         // A name said to be 1 GiB long, then its bytes, record after record.
         c.send(fastcgi_begin(1, false) +
                fastcgi_record(fcgi::params, 1, std::string("\xc0\x00\x00\x00\x00", 5) + std::string(65530, 'n')));
         c.feed(fastcgi_record(fcgi::params, 1, std::string(65535, 'n')), 65543, 0ms, 64 << 20);
     },
     [](hostile_client& c) { EXPECT_LT(c.sent(), 4u << 20) << "read on past the head's limit"; }},
    {"body_without_end",
     [](hostile_client& c) {
         c.open(1);
         c.send(post_head);
         c.feed(fastcgi_record(fcgi::stdin_stream, 1, std::string(32768, 'b')), 32776, 1ms, 64 << 20);
     },
     [](hostile_client& c) {
         // Answered once the body passed its limit, then closed.
         EXPECT_NE(c.answer().find("Status: 405"), std::string::npos);
     }},
    {"get_values",
     [](hostile_client& c) {
         c.open(1);
         c.send(fastcgi_record(fcgi::get_values, 0,
                               fastcgi_pair("FCGI_MAX_CONNS", "") + fastcgi_pair("FCGI_MAX_REQS", "")));
     }},
    {"unknown_management_records",
     [](hostile_client& c) {
         c.open(1);
         c.feed(fastcgi_record(42, 0, ""), 8, 0ms, 16 << 20);
     }},
    {"hundred_idle", [](hostile_client& c) { c.open(100); }},
};

class one_process : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sockets_ = std::make_unique<scratch_dir>();
        socket_ = sockets_->path("pool.socket");
        pool_ = std::make_unique<fastcgi_pool>(
            socket_, 1, std::vector<std::string>{"env", "BARIMG_REQUEST_TIMEOUT=" + std::to_string(request_seconds)});
        nginx_ = std::make_unique<nginx_front>(std::vector<std::string>{pool_->upstream()});
        up_ = nginx_->up() && pool_->up();
    }
    static void TearDownTestSuite() {
        nginx_.reset();
        pool_.reset();
        sockets_.reset();
    }
    void SetUp() override { ASSERT_TRUE(up_) << "nginx or the FastCGI pool did not start"; }

    // A request nginx passes to the pool (a new image each time), answered in time.
    static bool answered_through_nginx() {
        static int n = 0;
        const program_run run =
            run_program("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "2",
                                 "http://127.0.0.1:" + std::to_string(nginx_->port()) +
                                     "/cgi-bin/barimg.cgi?-C128&client-" + std::to_string(++n) + "&-PNG"});
        return run.out == "200";
    }

    static std::string socket_;
    static bool up_;
    static std::unique_ptr<scratch_dir> sockets_;
    static std::unique_ptr<fastcgi_pool> pool_;
    static std::unique_ptr<nginx_front> nginx_;
};

std::string one_process::socket_;
bool one_process::up_ = false;
std::unique_ptr<scratch_dir> one_process::sockets_;
std::unique_ptr<fastcgi_pool> one_process::pool_;
std::unique_ptr<nginx_front> one_process::nginx_;

TEST_F(one_process, hostile_clients_cost_a_connection_each_for_a_bounded_time) {
    for (const hostile_case& h : hostile_cases) {
        SCOPED_TRACE(h.name);
        hostile_client client(socket_);
        h.start(client);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(answered_through_nginx());
        const process_size size = size_of_process(pool_->pids().at(0));
        EXPECT_GT(size.threads, 0) << "the process is gone";
        EXPECT_LE(size.threads, 70);
        EXPECT_LT(size.resident_kib, 48 * 1024);
        EXPECT_TRUE(client.all_closed_by_peer(request_seconds * 1000 + closing_slack_ms)) << "still open";
        client.stop();
        if (h.check) h.check(client);
        EXPECT_TRUE(answered_through_nginx());
    }
}

TEST_F(one_process, keeps_a_hundred_concurrent_connections_from_nginx) {
    const std::size_t logged = nginx_->error_log().size();
    const program_run load = load_with_distinct_images(nginx_->port(), "'-C128&kept-' .. n .. '&-PNG'",
                                                       {"-t", "2", "-c", "100", "-d", "10s", "--timeout", "5s"});
    expect_no_failed_request(load);
    const std::string log = nginx_->error_log().substr(logged);
    EXPECT_EQ(log.find("upstream"), std::string::npos) << log;
}

TEST(fastcgi_server, at_the_connection_cap_keeps_the_kept_and_closes_the_new_after_answering) {
    // With 256 files the process keeps a quarter of that: 64 connections.
    constexpr int cap = 64;
    scratch_dir dir;
    fastcgi_pool pool(dir.path("pool.socket"), 1, {"prlimit", "--nofile=256:256"});
    ASSERT_TRUE(pool.up());
    std::this_thread::sleep_for(200ms);  // the probe's connection closed
    const std::string request = fastcgi_get("-JAN&4901234567894&-PNG", true);
    std::vector<raw_connection> kept;
    for (int i = 0; i < cap; ++i) {
        kept.push_back(raw_connection::unix_socket(dir.path("pool.socket")));
        ASSERT_TRUE(kept.back().send(request));
        ASSERT_TRUE(kept.back().read_answer().ended) << i;
    }
    for (int i = 0; i < 8; ++i) {
        raw_connection beyond = raw_connection::unix_socket(dir.path("pool.socket"));
        ASSERT_TRUE(beyond.send(request));
        EXPECT_TRUE(beyond.read_answer().ended) << i;
        EXPECT_TRUE(beyond.closed_by_peer(2000)) << i;
    }
    for (int i = 0; i < cap; ++i) {
        ASSERT_TRUE(kept[i].send(request)) << i;
        EXPECT_TRUE(kept[i].read_answer().ended) << i;
    }
}

TEST(fastcgi_server, a_stop_while_an_answer_is_written_finishes_it) {
    // About a megabyte of JPEG, over a Unix socket as lighttpd's bin-path has it; the
    // client reads nothing until the stop has come, so the answer is mid-write.
    const std::string query =
        "-C128&ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN&-JPG&-H&4980";
    const std::vector<std::string> environment = {"QUERY_STRING=" + query, "REQUEST_METHOD=GET"};
    const std::string cgi = run_program(BARIMG_CGI_PROGRAM, {}, &environment).out;
    ASSERT_GT(cgi.size(), 900000u);
    scratch_dir dir;
    fastcgi_pool pool(dir.path("pool.socket"), 1);
    ASSERT_TRUE(pool.up());
    raw_connection c = raw_connection::unix_socket(dir.path("pool.socket"));
    ASSERT_TRUE(c.send(fastcgi_get(query)));
    std::this_thread::sleep_for(500ms);
    const int pid = pool.stop().at(0);
    std::this_thread::sleep_for(300ms);
    const fastcgi_answer answer = c.read_answer(10000);
    EXPECT_TRUE(answer.ended);
    EXPECT_EQ(answer.out.size(), cgi.size());
    EXPECT_TRUE(answer.out == cgi);
    // Then the process ends (a zombie, or reaped).
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i, std::this_thread::sleep_for(50ms)) {
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        const std::string text = file_exists(stat) ? read_file(stat) : "";
        ended = text.empty() || text[text.rfind(')') + 2] == 'Z';
    }
    EXPECT_TRUE(ended);
}

TEST(fastcgi_server, over_tcp_answers_only_the_web_servers_addresses) {
    const int port = free_loopback_port();
    fastcgi_pool pool(port, 1, {"env", "FCGI_WEB_SERVER_ADDRS=192.0.2.1, 127.0.0.2"});
    ASSERT_TRUE(pool.up());
    raw_connection stranger = raw_connection::tcp(port, "127.0.0.1");
    ASSERT_TRUE(stranger.open());
    stranger.send(fastcgi_get("-JAN&4901234567894&-PNG"));
    EXPECT_FALSE(stranger.read_answer(2000).ended);
    raw_connection web_server = raw_connection::tcp(port, "127.0.0.2");
    ASSERT_TRUE(web_server.send(fastcgi_get("-JAN&4901234567894&-PNG")));
    const fastcgi_answer answer = web_server.read_answer(2000);
    EXPECT_TRUE(answer.ended);
    EXPECT_EQ(answer.out.rfind("Content-type: image/png\n", 0), 0u) << answer.out.substr(0, 100);
}

}  // namespace
