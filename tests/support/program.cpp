/*
 * Runs programs and collects what they leave, with the scratch directories, files and loopback
 * ports that this takes. Output goes to files, not pipes, so a child cannot stall on a full pipe
 * and a plain waitpid is enough before reading both. The run functions share one routine and
 * differ in the program, the input file and the environment they hand it. background_process is
 * for servers instead: it returns at once and ends the program when its owner goes.
 */
#include "support/program.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program that uses it.
extern char** environ;

namespace barimg_test {

scratch_dir::scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "barimg-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X in the string itself, which is why the pattern
    // is a modifiable string and is kept as dir_ afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw; leftovers that
    // cannot be removed are ignored.
    std::filesystem::remove_all(dir_, ignored);
}

// A file that cannot be opened reads as empty, so a caller who must tell the two apart asks
// file_exists first.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

namespace {
// A null environment passes on the test's own; a given one replaces it completely. The scratch
// directory lives until the return, after both output files have been read into the result.
program_run run_with_input_file(const std::string& program, const std::vector<std::string>& arguments,
                                const std::vector<std::string>* environment, const std::string& input_path) {
    scratch_dir dir;
    const std::string out_path = dir.path("stdout"), err_path = dir.path("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // The array holds pointers into the caller's strings, which stay alive through the call, and a
    // null pointer ends it. posix_spawnp does not change the strings, despite the cast.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
        for (const std::string& e : *environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself. This has to come before waitpid, as there is
    // no child to wait for.
    if (spawned != 0) throw std::runtime_error("cannot start " + program);

    int status = 0;
    waitpid(pid, &status, 0);
    program_run run;
    // Follows the shell's convention for a child ended by a signal: exit code 3 stays 3, SIGTERM
    // (15) becomes 143.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}
}  // namespace

program_run run_program(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>* environment) {
    // A program that reads its input gets an immediate end of file here and does not wait on the
    // terminal of the test run.
    return run_with_input_file(program, arguments, environment, "/dev/null");
}

program_run run_program_with_input(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& input) {
    scratch_dir dir;
    write_file(dir.path("stdin"), input);
    return run_with_input_file(program, arguments, nullptr, dir.path("stdin"));
}

background_process::background_process(const std::string& program, const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& extra_environment) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken only once the environment is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + program);
    pid_ = pid;
}

// Waiting after the signal reaps the child and means that it is gone, with its ports and files
// closed, when the owner continues. A program that ignored SIGTERM would hold the test here.
background_process::~background_process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

namespace {
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
}  // namespace

// Binding to port 0 makes the kernel pick an unused port and getsockname tells which. The socket
// is closed before the return so that a server can bind the port, which nothing reserves from then
// on.
int free_loopback_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

bool wait_for_port(int port, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try takes a new socket, because the state of one whose connect failed is
        // unspecified.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port);
        const bool up = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

program_run run_barimg(const std::vector<std::string>& arguments) { return run_program(BARIMG_PROGRAM, arguments); }

// Splits at the first blank line: "A: 1\n\nhi" gives the headers "A: 1\n", with their last line
// end, and the body "hi". Output without a blank line counts as headers alone.
cgi_answer split_cgi_answer(const std::string& out) {
    const std::size_t end = out.find("\n\n");
    if (end == std::string::npos) return {out, {}};
    return {out.substr(0, end + 1), out.substr(end + 2)};
}

std::string cgi_refusal(const std::string& reason) {
    const std::string body = reason + "\n";
    // The length includes the line end added to the reason: "bad" gives 4.
    return "Status: 400 Bad Request\nContent-type: text/plain; charset=us-ascii\nContent-Length: " +
           std::to_string(body.size()) + "\nCache-Control: no-store\nX-Content-Type-Options: nosniff\n\n" + body;
}

// With files_below the result is the files at any depth as relative paths, without the
// directories; otherwise it is the direct entries, directories included. Sorting is needed because
// directory iteration has no fixed order.
std::vector<std::string> directory_entries(const std::string& dir, bool files_below) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    if (files_below) {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), dir));
    } else {
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

program_run run_cgi_query(const std::string& query) {
    // These two variables are the program's whole environment, so nothing set in the test's own
    // shell can affect the answer.
    const std::vector<std::string> environment = {"QUERY_STRING=" + query, "GATEWAY_INTERFACE=CGI/1.1"};
    return run_program(BARIMG_CGI_PROGRAM, {}, &environment);
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // An unsigned char keeps both indexes within 0 to 15. Each byte ends with a space, the last
    // one too: "AZ" gives "41 5a ".
    for (unsigned char c : bytes) out += std::string{digits[c >> 4], digits[c & 15], ' '};
    return out;
}

}  // namespace barimg_test
