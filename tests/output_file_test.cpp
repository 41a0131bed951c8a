// What -O does to the files and streams a user has: permissions and owners
// (as root and as the unprivileged "nobody"), the process's own streams,
// chains of symbolic links, hard links, and a system without /proc.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

const args ean13 = {"-JAN", "4901234567894", "-PNG"};
const std::string old_bytes = "previous contents\n";

args with(args arguments, const args& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

const std::string& png() {
    static const std::string image = run_barimg(ean13).out;
    return image;
}

std::vector<std::string> entries(const std::string& dir) { return directory_entries(dir); }

bool on_path(const std::string& tool) {
    return run_program("sh", {"-c", "command -v \"$0\" >/dev/null", tool}).exit_status == 0;
}

// The unprivileged user the cases drop to.
struct user {
    uid_t uid;
    gid_t gid;
};
std::optional<user> nobody() {
    const passwd* entry = getpwnam("nobody");
    if (!entry) return std::nullopt;
    return user{entry->pw_uid, entry->pw_gid};
}

// barimg run as "nobody", through setpriv or else runuser; nothing where
// neither exists (the test then skips).
std::optional<program_run> run_barimg_as_nobody(const args& arguments) {
    const std::optional<user> who = nobody();
    if (!who) return std::nullopt;
    if (on_path("setpriv"))
        return run_program("setpriv", with({"--reuid=" + std::to_string(who->uid), "--regid=" + std::to_string(who->gid),
                                            "--clear-groups", "--", BARIMG_PROGRAM},
                                           arguments));
    if (on_path("runuser")) return run_program("runuser", with({"-u", "nobody", "--", BARIMG_PROGRAM}, arguments));
    return std::nullopt;
}

struct stat status_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string link_of(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    return n < 0 ? "(no link)" : target.substr(0, static_cast<std::size_t>(n));
}

// A scratch directory that "nobody" may enter, holding the directory the cases write in.
struct shared_dir {
    scratch_dir scratch;
    std::string dir = scratch.path("d");
    shared_dir(mode_t mode) {
        ::chmod(scratch.path("").c_str(), 0755);
        ::mkdir(dir.c_str(), 0700);
        ::chmod(dir.c_str(), mode);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

enum class who { root, nobody };

struct permission_case {
    const char* name;
    who runs;             // who runs barimg
    mode_t file_mode;     // the existing file's mode, owned by `owner`; 0: no file yet
    who owner;
    mode_t dir_mode;      // of the directory, which root owns
    bool written;         // whether the image replaces (or creates) the file
    who owner_after;
};

// Replaced only where the runner might open the file for writing, as cp would; the owner and group kept where
// the process may set them (root may, "nobody" may not give a file to root).
const permission_case permission_cases[] = {
    {"root_own_file", who::root, 0644, who::root, 0755, true, who::root},
    {"root_over_nobodys_private_file", who::root, 0600, who::nobody, 0755, true, who::nobody},
    {"root_over_nobodys_read_only_file", who::root, 0444, who::nobody, 0755, true, who::nobody},
    {"root_new_file", who::root, 0, who::root, 0755, true, who::root},
    {"nobody_own_file", who::nobody, 0640, who::nobody, 0777, true, who::nobody},
    {"nobody_own_read_only_file", who::nobody, 0444, who::nobody, 0777, false, who::nobody},
    {"nobody_over_roots_file_in_a_world_writable_dir", who::nobody, 0644, who::root, 0777, false, who::root},
    {"nobody_over_roots_file_in_a_sticky_dir", who::nobody, 0666, who::root, 01777, false, who::root},
    {"nobody_own_file_in_a_sticky_dir", who::nobody, 0600, who::nobody, 01777, true, who::nobody},
    {"nobody_over_roots_writable_file_becomes_nobodys", who::nobody, 0666, who::root, 0777, true, who::nobody},
    {"nobody_own_file_in_roots_dir", who::nobody, 0644, who::nobody, 0755, false, who::nobody},
    {"nobody_new_file", who::nobody, 0, who::nobody, 0777, true, who::nobody},
    {"nobody_new_file_in_roots_dir", who::nobody, 0, who::nobody, 0755, false, who::nobody},
};

class output_permissions : public testing::TestWithParam<permission_case> {};

TEST_P(output_permissions, replace_only_what_could_be_written_and_keep_the_owner) {
    const permission_case& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
    const std::optional<user> unprivileged = nobody();
    if (!unprivileged) GTEST_SKIP() << "no user nobody";
    const auto uid_of = [&](who w) { return w == who::root ? 0 : unprivileged->uid; };
    const auto gid_of = [&](who w) { return w == who::root ? 0 : unprivileged->gid; };

    shared_dir dir(c.dir_mode);
    const std::string target = dir.path("label.png");
    if (c.file_mode) {
        write_file(target, old_bytes);
        ASSERT_EQ(::chown(target.c_str(), uid_of(c.owner), gid_of(c.owner)), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.file_mode), 0);
    }
    const args arguments = with(ean13, {"-O", target});
    const std::optional<program_run> run = c.runs == who::root ? run_barimg(arguments) : run_barimg_as_nobody(arguments);
    if (!run) GTEST_SKIP() << "neither setpriv nor runuser can drop to nobody here";
    EXPECT_EQ(run->exit_status, c.written ? 0 : 1);
    EXPECT_EQ(run->out, "");
    EXPECT_EQ(run->err, "");

    const std::vector<std::string> expected_entries =
        c.file_mode || c.written ? std::vector<std::string>{"label.png"} : std::vector<std::string>{};
    EXPECT_EQ(entries(dir.dir), expected_entries) << "no temporary file is left";
    if (!c.file_mode && !c.written) return;
    EXPECT_EQ(read_file(target), c.written ? png() : old_bytes);
    const struct stat after = status_of(target);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(after.st_mode & 07777, c.file_mode ? c.file_mode : 0666 & ~mask);
    EXPECT_EQ(after.st_uid, uid_of(c.owner_after));
    EXPECT_EQ(after.st_gid, gid_of(c.owner_after));
}

INSTANTIATE_TEST_SUITE_P(cases, output_permissions, testing::ValuesIn(permission_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(output_permissions, keep_the_permission_bits_of_the_file_replaced) {
    const mode_t modes[] = {0600, 0640, 0644, 0664, 0666, 0700, 0755, 0444, 04755, 02755, 0};
    for (const mode_t mode : modes) {
        shared_dir dir(0755);
        const std::string target = dir.path("label.png");
        write_file(target, old_bytes);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const program_run run = run_barimg(with(ean13, {"-O", target}));
        // Mode 0 is writable to root alone, as for cp.
        const bool written = ::geteuid() == 0 || (mode & 0200);
        EXPECT_EQ(run.exit_status, written ? 0 : 1) << std::oct << mode;
        EXPECT_EQ(read_file(target), written ? png() : old_bytes) << std::oct << mode;
        EXPECT_EQ(status_of(target).st_mode & 07777, mode) << std::oct << mode;
    }
}

// The same as an unprivileged user, who owns the file: without the owner's
// write bit the file may not be written, and stays as it was.
TEST(output_permissions, keep_the_permission_bits_of_a_users_own_file) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the files to nobody";
    const std::optional<user> unprivileged = nobody();
    if (!unprivileged) GTEST_SKIP() << "no user nobody";
    const mode_t modes[] = {0600, 0644, 0664, 0755, 0444, 04755, 02755, 0};
    for (const mode_t mode : modes) {
        shared_dir dir(0777);
        const std::string target = dir.path("label.png");
        write_file(target, old_bytes);
        ASSERT_EQ(::chown(target.c_str(), unprivileged->uid, unprivileged->gid), 0);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const std::optional<program_run> run = run_barimg_as_nobody(with(ean13, {"-O", target}));
        if (!run) GTEST_SKIP() << "neither setpriv nor runuser can drop to nobody here";
        const bool written = (mode & 0200) != 0;
        EXPECT_EQ(run->exit_status, written ? 0 : 1) << std::oct << mode;
        EXPECT_EQ(read_file(target), written ? png() : old_bytes) << std::oct << mode;
        const struct stat after = status_of(target);
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(after.st_uid, unprivileged->uid) << std::oct << mode;
    }
}

// The process's own streams are written as streams: at their offset, appending where they append, never
// resolved to the file behind them and replaced. The script gets barimg as $0 and the directory as $1.
struct stream_case {
    const char* name;
    const char* script;
    const char* prefix;  // what the log holds before the image
    std::vector<std::string> left;  // the directory's entries afterwards
};

#define BARIMG "\"$0\" -JAN 4901234567894 -PNG"
const stream_case stream_cases[] = {
    {"stdout_after_a_header", "{ echo header; " BARIMG " -O /dev/stdout; echo $? >\"$1/status\"; } >\"$1/log\"",
     "header\n", {"log", "status"}},
    {"stdout_appending", "echo old >\"$1/log\"; " BARIMG " -O /dev/stdout >>\"$1/log\"; echo $? >\"$1/status\"",
     "old\n", {"log", "status"}},
    {"proc_self_fd_1", "{ echo header; " BARIMG " -O /proc/self/fd/1; echo $? >\"$1/status\"; } >\"$1/log\"",
     "header\n", {"log", "status"}},
    {"dev_fd_3_appending",
     "echo old >\"$1/log\"; " BARIMG " -O /dev/fd/3 3>>\"$1/log\"; echo $? >\"$1/status\"", "old\n",
     {"log", "status"}},
    {"stderr_after_a_header",
     "{ echo header >&2; " BARIMG " -O /dev/stderr; echo $? >\"$1/status\"; } 2>\"$1/log\"", "header\n",
     {"log", "status"}},
    {"link_to_stdout",
     "ln -s /dev/stdout \"$1/out\"; { echo header; " BARIMG " -O \"$1/out\"; echo $? >\"$1/status\"; } >\"$1/log\"",
     "header\n", {"log", "out", "status"}},
    {"link_to_dev_fd_1",
     "ln -s /dev/fd/1 \"$1/out\"; { echo header; " BARIMG " -O \"$1/out\"; echo $? >\"$1/status\"; } >\"$1/log\"",
     "header\n", {"log", "out", "status"}},
    {"stdout_a_pipe", "{ " BARIMG " -O /dev/stdout; echo $? >\"$1/status\"; } | cat >\"$1/log\"", "",
     {"log", "status"}},
};
#undef BARIMG

class output_stream : public testing::TestWithParam<stream_case> {};

TEST_P(output_stream, is_written_as_the_stream) {
    const stream_case& c = GetParam();
    scratch_dir dir;
    const program_run run = run_program("sh", {"-c", c.script, BARIMG_PROGRAM, dir.path("")});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file(dir.path("status")), "0\n");
    EXPECT_EQ(read_file(dir.path("log")), c.prefix + png());
    EXPECT_EQ(entries(dir.path("")), c.left);
    if (file_exists(dir.path("out"))) {
        EXPECT_TRUE(S_ISLNK(status_of(dir.path("out")).st_mode)) << "the link stays a link";
    }
}

INSTANTIATE_TEST_SUITE_P(cases, output_stream, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(output_stream, that_is_closed_or_read_only_rejects_the_run) {
    // The test runner gives barimg /dev/null, read only, as standard input.
    for (const char* name : {"/dev/fd/9", "/proc/self/fd/9", "/dev/stdin", "/dev/fd/0"}) {
        const program_run run = run_barimg(with(ean13, {"-O", name}));
        EXPECT_EQ(run.exit_status, 1) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "") << name;
    }
    // Standard error is a file of the runner's, written at its offset.
    const program_run run = run_barimg(with(ean13, {"-O", "/dev/stderr"}));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, png());
    EXPECT_EQ(run.out, "");
}

// Chains of symbolic links are followed to their end, as the kernel follows them (at most 40 links); the
// links stay links and the file at the end gets the image. The setup script runs in the directory.
struct chain_case {
    const char* name;
    const char* setup;
    const char* output;     // the -O name, in the directory
    const char* receiver;   // the file that gets the image; null: the run is rejected
    std::vector<std::pair<std::string, std::string>> links;  // that stay as they were
    bool loops = false;     // whether the kernel finds a loop (or more than 40 links) there
};

const chain_case chain_cases[] = {
    {"two_links_to_a_missing_file", "ln -s l2 l1 && ln -s t l2", "l1", "t", {{"l1", "l2"}, {"l2", "t"}}},
    {"two_links_to_a_file", "ln -s l2 l1 && ln -s t l2 && echo old >t", "l1", "t", {{"l1", "l2"}, {"l2", "t"}}},
    {"relative_links_across_directories", "mkdir sub && ln -s sub/l2 l1 && ln -s ../t sub/l2", "l1", "t",
     {{"l1", "sub/l2"}, {"sub/l2", "../t"}}},
    {"a_link_through_a_linked_directory", "mkdir real && ln -s real via && ln -s via/t l1", "l1", "real/t",
     {{"l1", "via/t"}, {"via", "real"}}},
    {"a_loop", "ln -s b a && ln -s a b", "a", nullptr, {{"a", "b"}, {"b", "a"}}, true},
    {"a_link_to_itself", "ln -s a a", "a", nullptr, {{"a", "a"}}, true},
    {"a_longer_loop", "ln -s b a && ln -s c b && ln -s a c", "b", nullptr, {{"a", "b"}, {"b", "c"}, {"c", "a"}}, true},
    {"a_link_into_a_missing_directory", "ln -s no/such/t l1", "l1", nullptr, {{"l1", "no/such/t"}}},
    {"forty_links", "echo old >t; p=t; for i in $(seq 40); do ln -s $p l$i; p=l$i; done", "l40", "t",
     {{"l1", "t"}, {"l40", "l39"}}},
    {"forty_one_links", "echo old >t; p=t; for i in $(seq 41); do ln -s $p l$i; p=l$i; done", "l41", nullptr,
     {{"l1", "t"}, {"l41", "l40"}}, true},
};

class output_link_chain : public testing::TestWithParam<chain_case> {};

TEST_P(output_link_chain, is_followed_to_its_end_or_refused) {
    const chain_case& c = GetParam();
    scratch_dir dir;
    ASSERT_EQ(run_program("sh", {"-c", std::string("cd \"$0\" && ") + c.setup, dir.path("")}).exit_status, 0);
    const std::vector<std::string> before = entries(dir.path(""));
    // The kernel agrees on what is a loop: looking the name up follows the same chain.
    struct stat st {};
    const bool kernel_loops = ::stat(dir.path(c.output).c_str(), &st) != 0 && errno == ELOOP;
    EXPECT_EQ(kernel_loops, c.loops);

    const program_run run = run_barimg(with(ean13, {"-O", dir.path(c.output)}));
    EXPECT_EQ(run.exit_status, c.receiver ? 0 : 1);
    EXPECT_EQ(run.out, "");
    for (const auto& [name, target] : c.links) EXPECT_EQ(link_of(dir.path(name)), target) << name;
    if (!c.receiver) {
        EXPECT_EQ(entries(dir.path("")), before) << "nothing made, nothing replaced";
        return;
    }
    EXPECT_EQ(read_file(dir.path(c.receiver)), png());
    EXPECT_TRUE(S_ISREG(status_of(dir.path(c.receiver)).st_mode));
}

INSTANTIATE_TEST_SUITE_P(cases, output_link_chain, testing::ValuesIn(chain_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the last -O counts: the earlier names are neither judged nor written.
TEST(output_file, only_the_last_o_is_judged) {
    scratch_dir dir;
    const struct {
        const char* name;
        args outputs;
        int exit_status;
        const char* written;  // the file that gets the image; "-": standard output
    } cases[] = {
        {"unwritable_then_file", {"-O", "/proc/barimg.png", "-O", "a.png"}, 0, "a.png"},
        {"missing_directory_then_file", {"-O", "no/such/dir/x.png", "-O", "b.png"}, 0, "b.png"},
        {"loop_then_standard_output", {"-O", "loop", "-O", "-"}, 0, "-"},
        {"closed_stream_then_file", {"-O", "/dev/fd/9", "-O", "c.png"}, 0, "c.png"},
        {"file_then_unwritable", {"-O", "d.png", "-O", "/proc/barimg.png"}, 1, nullptr},
    };
    ASSERT_EQ(::symlink("loop", dir.path("loop").c_str()), 0);
    for (const auto& c : cases) {
        args outputs;
        for (const std::string& o : c.outputs)
            outputs.push_back(o == "-O" || o == "-" || o[0] == '/' ? o : dir.path(o));
        const program_run run = run_barimg(with(ean13, outputs));
        EXPECT_EQ(run.exit_status, c.exit_status) << c.name;
        EXPECT_EQ(run.out, c.written && std::string(c.written) == "-" ? png() : "") << c.name;
        if (c.written && std::string(c.written) != "-") {
            EXPECT_EQ(read_file(dir.path(c.written)), png()) << c.name;
        }
    }
    EXPECT_EQ(entries(dir.path("")), (std::vector<std::string>{"a.png", "b.png", "c.png", "loop"}));
}

// Renaming the new file over the old one gives the name a new file: another hard link to the old one keeps
// the old contents (redirecting standard output writes in place instead).
TEST(output_file, replacing_a_hard_linked_file_splits_the_link) {
    scratch_dir dir;
    write_file(dir.path("label.png"), old_bytes);
    ASSERT_EQ(::link(dir.path("label.png").c_str(), dir.path("other.png").c_str()), 0);
    EXPECT_EQ(run_barimg(with(ean13, {"-O", dir.path("label.png")})).exit_status, 0);
    EXPECT_EQ(read_file(dir.path("label.png")), png());
    EXPECT_EQ(read_file(dir.path("other.png")), old_bytes);
    EXPECT_EQ(status_of(dir.path("label.png")).st_nlink, 1u);
    EXPECT_EQ(status_of(dir.path("other.png")).st_nlink, 1u);
}

// A chroot or a small container without /proc: an unnamed file cannot be
// named there, so a named temporary file takes its place.
TEST(output_file, without_proc_is_written_through_a_named_temporary_file) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers read their options and LeakSanitizer the threads from /proc; file_output_test covers
    // the same path in process.
    GTEST_SKIP() << "a sanitized barimg cannot run without /proc";
#endif
    const std::string hide_proc = "mount -t tmpfs none /proc && ! test -e /proc/self/fd";
    if (run_program("unshare", {"-m", "sh", "-c", hide_proc}).exit_status != 0)
        GTEST_SKIP() << "cannot hide /proc in a mount namespace here (unshare -m needs privilege)";
    scratch_dir dir;
    write_file(dir.path("old.png"), old_bytes);
    ASSERT_EQ(::chmod(dir.path("old.png").c_str(), 0640), 0);
    const std::string script = hide_proc + " && exec \"$0\" \"$@\"";
    for (const char* name : {"old.png", "new.png"}) {
        const program_run run =
            run_program("unshare", with({"-m", "sh", "-c", script, BARIMG_PROGRAM}, with(ean13, {"-O", dir.path(name)})));
        EXPECT_EQ(run.exit_status, 0) << name << run.err;
        EXPECT_EQ(read_file(dir.path(name)), png()) << name;
    }
    EXPECT_EQ(status_of(dir.path("old.png")).st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path("")), (std::vector<std::string>{"new.png", "old.png"})) << "no temporary file is left";

    // /dev/stdout still names the stream, though /proc/self/fd, where it leads, is gone.
    const program_run stream = run_program(
        "sh", {"-c", "{ echo header; unshare -m sh -c \"$1\" \"$0\" -JAN 4901234567894 -PNG -O /dev/stdout; } >\"$2\"",
               BARIMG_PROGRAM, script, dir.path("log")});
    EXPECT_EQ(stream.exit_status, 0) << stream.err;
    EXPECT_EQ(read_file(dir.path("log")), "header\n" + png());
}

}  // namespace
