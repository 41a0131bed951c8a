// barimg.cgi as FastCGI pools started by spawn-fcgi and nginx in front of
// them with the project's web/nginx.conf, on Unix sockets and free loopback
// ports, every process stopped by PID when its owner goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/program.hpp"

namespace barimg_test {

// A spawn-fcgi pool of barimg.cgi on a Unix socket (or, with a port, on
// 127.0.0.1), its processes' PIDs from the PID file. `launcher` goes before
// spawn-fcgi: {"env", "NAME=value"} for the pool's environment, {"prlimit", ...}.
class fastcgi_pool {
public:
    fastcgi_pool(const std::string& socket, int processes, const std::vector<std::string>& launcher = {});
    fastcgi_pool(int port, int processes, const std::vector<std::string>& launcher = {});
    ~fastcgi_pool() { stop(); }
    // SIGTERM to every process; the PIDs it went to.
    std::vector<int> stop();
    bool up() const;
    const std::vector<int>& pids() const { return pids_; }
    // nginx's name for it in an upstream.
    std::string upstream() const { return socket_.empty() ? "127.0.0.1:" + std::to_string(port_) : "unix:" + socket_; }

private:
    void start(const std::vector<std::string>& where, int processes, const std::vector<std::string>& launcher);
    scratch_dir dir_;
    std::string socket_;
    int port_ = 0;
    std::vector<int> pids_;
};

// nginx with web/nginx.conf in front of the given upstream servers.
class nginx_front {
public:
    explicit nginx_front(const std::vector<std::string>& upstreams);
    bool up() const { return up_; }
    int port() const { return port_; }
    std::string error_log() const;

private:
    scratch_dir state_;
    int port_ = 0;
    bool up_ = false;
    std::unique_ptr<background_process> nginx_;
};

// The text with every `name` in it replaced by `value`.
std::string replaced(std::string text, const std::string& name, const std::string& value);

// wrk with another image in every request (the query a Lua expression of the
// request's number n), so that each reaches a pool; wrk's report.
program_run load_with_distinct_images(int port, const std::string& query, std::vector<std::string> options);
void expect_no_failed_request(const program_run& load);

// A process's resident memory in KiB and its thread count, from /proc (0 when gone).
struct process_size {
    long resident_kib = 0;
    long threads = 0;
};
process_size size_of_process(int pid);

}  // namespace barimg_test
