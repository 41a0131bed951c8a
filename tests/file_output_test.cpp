// Replacing a file in process: without /proc and without unnamed files the
// named temporary file takes their place, and a failed write leaves nothing
// behind whichever way the file was made; why a name cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "front/file_output.hpp"
#include "support/program.hpp"

namespace {

using barimg::output_system;
using barimg_test::read_file;
using barimg_test::scratch_dir;
using barimg_test::write_file;

std::vector<std::string> entries(const std::string& dir) { return barimg_test::directory_entries(dir); }

// The tests run once for each of these settings. Fields left out of a braced initialiser keep
// output_system's defaults, so a row changes just what it names.
struct system_case {
    const char* name;
    output_system system;
};

const system_case systems[] = {
    {"as_it_is", {}},
    {"without_proc", {.own_files = "/nonexistent/self/fd"}},
    {"without_unnamed_files", {.unnamed_files = false}},
    {"without_either", {.own_files = "/nonexistent/self/fd", .unnamed_files = false}},
};

class file_replacement : public testing::TestWithParam<system_case> {};

TEST_P(file_replacement, writes_whole_files_and_leaves_no_temporary) {
    scratch_dir dir;
    const std::string bytes(100000, 'x');
    write_file(dir.path("old"), "previous");
    // A usual umask does not give a new file mode 0604, so finding it again after the write shows
    // that the replaced file's permissions were carried over.
    ASSERT_EQ(::chmod(dir.path("old").c_str(), 0604), 0);
    EXPECT_TRUE(barimg::write_output_file(dir.path("old"), bytes, GetParam().system));
    EXPECT_TRUE(barimg::write_output_file(dir.path("new"), bytes, GetParam().system));
    EXPECT_EQ(read_file(dir.path("old")), bytes);
    EXPECT_EQ(read_file(dir.path("new")), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // The list is compared in full, so a temporary file left beside the two results would add an
    // entry and fail.
    EXPECT_EQ(entries(dir.path("")), (std::vector<std::string>{"new", "old"}));
}

TEST_P(file_replacement, that_fails_part_way_leaves_the_old_file_and_nothing_else) {
    // A file size limit makes the write fail part way, as a full disk does; the
    // limit is set in a child process, so the test's own files are spared.
    scratch_dir dir;
    write_file(dir.path("old"), "previous");
    const output_system system = GetParam().system;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The 100000 bytes below pass this 4096-byte limit. With SIGXFSZ ignored, a write beyond
        // it fails with EFBIG; under the default action the signal would kill the child before
        // write_output_file could clean up.
        const rlimit one_block = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &one_block);
        const std::string bytes(100000, 'x');
        // Exit status 1 reports a success of either write. _exit ends the child at once, so it
        // never runs the parent's checks or destructors.
        const bool old_written = barimg::write_output_file(dir.path("old"), bytes, system);
        const bool new_written = barimg::write_output_file(dir.path("new"), bytes, system);
        ::_exit(old_written || new_written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "both writes must fail";
    EXPECT_EQ(read_file(dir.path("old")), "previous");
    EXPECT_EQ(entries(dir.path("")), std::vector<std::string>{"old"});
}

INSTANTIATE_TEST_SUITE_P(systems, file_replacement, testing::ValuesIn(systems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(output_file_problem, names_why_the_image_cannot_go_there) {
    scratch_dir dir;
    // a points to b and b to a, so following either never reaches a file.
    ASSERT_EQ(::symlink("b", dir.path("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.path("b").c_str()), 0);
    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read_only, 0);
    // Duplicating and closing yields a number that is not open. It stays so only while nothing
    // opened later takes it, as the kernel hands out the lowest free number.
    const int closed = ::dup(read_only);
    ::close(closed);
    // An empty problem means that the path can be written to. The descriptors' numbers can vary
    // from run to run, so their paths and messages are built from the values just obtained.
    const struct {
        std::string path;
        std::string problem;
    } cases[] = {
        {"", "the output file name is empty"},
        {dir.path("a"), "the output file's symbolic links loop or run deeper than 40"},
        {dir.path(""), "the output file is a directory"},
        {dir.path("no/such/x.png"), "cannot write to the output file's directory"},
        {"/dev/fd/" + std::to_string(closed), "the output stream " + std::to_string(closed) + " is not open"},
        {"/proc/self/fd/" + std::to_string(read_only),
         "the output stream " + std::to_string(read_only) + " is not open for writing"},
        {dir.path("new.png"), ""},
        {"/dev/null", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(barimg::output_file_problem(c.path), c.problem) << c.path;
    ::close(read_only);
}

}  // namespace
