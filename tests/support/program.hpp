// Running the built programs as a user does, and reading back what they wrote.
#pragma once

#include <string>
#include <vector>

namespace barimg_test {

struct program_run {
    int exit_status = -1;
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error
};

// Runs `program` (looked up on PATH when it has no slash) with `arguments` (no shell) and, when given, the environment
// entries "NAME=value" in place of the inherited one.
program_run run_program(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>* environment = nullptr);

// The same with `input` as its standard input (a regular file).
program_run run_program_with_input(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& input);

// A program left running in the background, stopped when this goes.
class background_process {
public:
    background_process(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extra_environment);
    ~background_process();
    background_process(const background_process&) = delete;
    background_process& operator=(const background_process&) = delete;

private:
    int pid_ = -1;
};

// A loopback TCP port that was free a moment ago.
int free_loopback_port();
// Whether something accepts connections on the loopback port within the time.
bool wait_for_port(int port, int milliseconds);

// A CGI answer's header lines (each ending in "\n") and its body.
struct cgi_answer {
    std::string headers;
    std::string body;
};
cgi_answer split_cgi_answer(const std::string& out);

// The exact answer barimg.cgi gives when it refuses a request with this reason.
std::string cgi_refusal(const std::string& reason);

// barimg.cgi's answer to a GET of this query, as a CGI program.
program_run run_cgi_query(const std::string& query);

// Bytes as two hexadecimal digits and a space each, for messages that show data.
std::string hex(const std::string& bytes);

// The barimg command line.
program_run run_barimg(const std::vector<std::string>& arguments);

// A fresh empty directory for files a test makes; removed with its contents on destruction.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// The names in a directory, sorted; with `files_below`, the paths from it of
// every file in it and its subdirectories instead.
std::vector<std::string> directory_entries(const std::string& dir, bool files_below = false);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace barimg_test
