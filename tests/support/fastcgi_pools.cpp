/*
 * Starts FastCGI pools and an nginx in front of them, puts load on them with wrk and measures
 * their processes. spawn-fcgi exits once the pool runs, so the PIDs it leaves in a file are the
 * handle by which a pool is later stopped. nginx_front fills the placeholders of a configuration
 * template, one of them with the upstream names of the pools, and runs nginx on a free port. A
 * service that does not come up shows in up().
 */
#include "support/fastcgi_pools.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <utility>

#include "support/fastcgi_client.hpp"

namespace barimg_test {

fastcgi_pool::fastcgi_pool(const std::string& socket, int processes, const std::vector<std::string>& launcher)
    : socket_(socket) {
    start({"-s", socket}, processes, launcher);
}

fastcgi_pool::fastcgi_pool(int port, int processes, const std::vector<std::string>& launcher) : port_(port) {
    start({"-a", "127.0.0.1", "-p", std::to_string(port)}, processes, launcher);
}

// The command is the launcher, spawn-fcgi, the address options, the process count and PID file,
// then the program after "--". run_program returns when spawn-fcgi has exited, so the PID file is
// read after that. Without a file pids_ stays empty, which makes up() false.
void fastcgi_pool::start(const std::vector<std::string>& where, int processes,
                         const std::vector<std::string>& launcher) {
    const std::string pid_file = dir_.path("pool.pid");
    std::vector<std::string> command = launcher;
    command.push_back("spawn-fcgi");
    command.insert(command.end(), where.begin(), where.end());
    command.insert(command.end(), {"-F", std::to_string(processes), "-P", pid_file, "--", BARIMG_CGI_PROGRAM});
    run_program(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    const std::string pids = file_exists(pid_file) ? read_file(pid_file) : "";
    std::istringstream lines(pids);
    for (int pid; lines >> pid;) pids_.push_back(pid);
}

// Emptying the list keeps a second call, such as the destructor's after an explicit stop(), from
// signalling PIDs that may by then belong to other processes. It does not wait for the processes
// to end; the returned PIDs let the caller watch for that.
std::vector<int> fastcgi_pool::stop() {
    for (int pid : pids_) kill(pid, SIGTERM);
    return std::exchange(pids_, {});
}

bool fastcgi_pool::up() const {
    return !pids_.empty() && (socket_.empty() ? wait_for_port(port_, 5000) : wait_for_unix_socket(socket_, 5000));
}

std::string replaced(std::string text, const std::string& name, const std::string& value) {
    // The search starts again from the beginning after each replacement, so the value must not
    // contain the name, nor may the name be empty, or the loop would not end.
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    return text;
}

nginx_front::nginx_front(const std::vector<std::string>& upstreams) {
    port_ = free_loopback_port();
    std::string servers;
    // max_fails=0 stops nginx from setting a server aside after failed attempts, so each pool
    // stays in the rotation.
    for (const std::string& upstream : upstreams) servers += "server " + upstream + " max_fails=0;\n    ";
    std::string conf = read_file(std::string(BARIMG_SOURCE_DIR) + "/web/nginx.conf");
    conf = replaced(conf, "@STATE@", state_.path(""));
    conf = replaced(conf, "@POOLS@", servers);
    conf = replaced(conf, "@PORT@", std::to_string(port_));
    conf = replaced(conf, "@WEB_ROOT@", std::string(BARIMG_SOURCE_DIR) + "/web/www");
    // nginx started by root hands its work to "nobody", who may not open the scratch directory's sockets.
    if (geteuid() == 0) conf = "user root;\n" + conf;
    write_file(state_.path("nginx.conf"), conf);
    // The configuration must be written by now. nginx_ is declared after state_ and so destroyed
    // first: nginx is stopped before its directory is removed.
    nginx_ = std::make_unique<background_process>(
        file_exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx",
        std::vector<std::string>{"-c", state_.path("nginx.conf"), "-p", state_.path("")}, std::vector<std::string>{});
    up_ = wait_for_port(port_, 5000);
}

std::string nginx_front::error_log() const {
    return file_exists(state_.path("error.log")) ? read_file(state_.path("error.log")) : "";
}

// The query is pasted into the script as Lua code, not as text: 'data=' .. n asks for data=1,
// data=2 and so on. Each wrk thread runs the script with its own n, so with several threads the
// same numbers come up once in each.
program_run load_with_distinct_images(int port, const std::string& query, std::vector<std::string> options) {
    scratch_dir dir;
    write_file(dir.path("distinct.lua"),
               "local n = 0\n"
               "request = function()\n"
               "  n = n + 1\n"
               "  return wrk.format('GET', '/cgi-bin/barimg.cgi?' .. " +
                   query +
                   ")\n"
                   "end\n");
    options.insert(options.end(), {"-s", dir.path("distinct.lua"), "http://127.0.0.1:" + std::to_string(port) + "/"});
    return run_program("wrk", options);
}

void expect_no_failed_request(const program_run& load) {
    // wrk prints this line at the end of a run. Without the check, a wrk that never ran would
    // pass, as its output would hold no error lines either.
    EXPECT_NE(load.out.find("requests in"), std::string::npos) << load.out;
    EXPECT_EQ(load.out.find("Non-2xx"), std::string::npos) << load.out;
    EXPECT_EQ(load.out.find("Socket errors"), std::string::npos) << load.out;
}

process_size size_of_process(int pid) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    process_size size;
    if (!file_exists(status)) return size;
    std::istringstream lines(read_file(status));
    for (std::string line; std::getline(lines, line);) {
        // stol skips the blanks before the number and stops at the unit after it, so "VmRSS:
        // 5120 kB" gives 5120.
        if (line.rfind("VmRSS:", 0) == 0) size.resident_kib = std::stol(line.substr(6));
        if (line.rfind("Threads:", 0) == 0) size.threads = std::stol(line.substr(8));
    }
    return size;
}

}  // namespace barimg_test
