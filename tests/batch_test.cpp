// barimg --batch: one file per line, each the bytes a single run writes; the
// names its template gives; refused lines reported and the rest written;
// the same files whatever the number of jobs; memory bounded over a long pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

// Runs the built program as a child process on small line files in a scratch directory, then
// judges it by exit status, standard error and the files left behind. Most tests go through
// run_batch, and the larger groups take their cases from tables that drive parameterised suites.
// The memory and terminal tests start the child themselves, because they must feed a pipe slowly,
// read the child's resource usage or stand in for a terminal. The last tests run it under strace
// and count its sync calls.
extern char** environ;

namespace {

using namespace barimg_test;
using args = std::vector<std::string>;

// barimg --batch FILE, the lines written to FILE first.
program_run run_batch(const scratch_dir& dir, const std::string& lines, const args& options) {
    // The line file sits in the scratch directory itself, so a test that writes its output there
    // too must expect lines.txt in the directory listing.
    write_file(dir.path("lines.txt"), lines);
    args arguments = {"--batch", dir.path("lines.txt")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return run_barimg(arguments);
}

// The files under `dir`, by their paths from there.
std::vector<std::string> sorted_entries(const std::string& dir) { return directory_entries(dir, true); }

// The first entry of options must be the symbology option: the single run puts the line's data
// directly after it, while the batch takes the options as they stand.
struct same_bytes_case {
    const char* name;
    args options;  // the symbology option without its data, and the rest
    std::vector<std::string> lines;
    const char* extension;
};

// The gs1 and pdf rows give no format option, so the extension alone picks the format; the last
// row has -PNG1 win over a .jpg name. Its second line, -PNG, is data that looks like an option and
// must still be drawn as a bar code.
const same_bytes_case same_bytes_cases[] = {
    {"ean13_png_caption", {"-JAN", "-PNG", "-C", "2", "-D", "2"}, {"4901234567894", "036000291452", "96385074"}, "png"},
    {"ean_check_jpeg", {"-JANC", "-JPG", "-H", "40"}, {"490123456789", "0123456", "9638507"}, "jpg"},
    {"upce_one_bit", {"-UPC", "-PNG1", "-W", "2", "-C", "1"}, {"0123456", "0000000"}, "png"},
    {"code39_check_svg", {"-C39C", "-SVG", "-C", "3"}, {"CODE39", "A-1 2.3", "$/+%"}, "svg"},
    {"nw7_tall_one_bit", {"-NW7", "-PNG1", "-H", "200", "-W", "3"}, {"A40156B", "c1234d"}, "png"},
    {"itf_vertical", {"-ITFC", "-PNG", "-V1", "-D", "2"}, {"1234567", "98765"}, "png"},
    {"industrial25_jpeg_quiet", {"-I25", "-JPEG", "-Q", "10"}, {"1234567", "0"}, "jpg"},
    {"code128_auto_latin1", {"-C128", "-PNG", "-C", "2", "-V2"}, {"barimg 2026", "\xe9t\xe9 123456", "a\tb"}, "png"},
    {"code128c_web_header", {"-C128CC", "-PNG", "-WEB"}, {"20261218", "00"}, "png"},
    {"gs1_form_from_the_name", {"-GS1", "-C", "2"}, {"(01)09501101530003(17)270101(10)ABC123", "(01)09501101530003(21)12345"}, "svg"},
    {"ean13_pdf_at_a_true_size", {"-JAN", "-DPI", "300", "-D", "0.33mm", "-C", "2"}, {"4901234567894", "96385074"}, "pdf"},
    {"format_option_over_the_name", {"-C128BC", "-PNG1", "-H", "120"}, {"barimg-128B", "-PNG"}, "jpg"},
};

class batch_same_bytes : public testing::TestWithParam<same_bytes_case> {};

// Every file equals, byte for byte, the file a single run writes for that line.
TEST_P(batch_same_bytes, as_single_runs) {
    const same_bytes_case& c = GetParam();
    scratch_dir dir;
    std::string lines;
    for (const std::string& line : c.lines) lines += line + "\n";
    args options = c.options;
    // Naming by line number ties file i + 1 to lines[i] in the loop below, whatever characters the
    // data holds.
    options.insert(options.end(), {"-O", dir.path(std::string("{n}.") + c.extension)});
    const program_run batch = run_batch(dir, lines, options);
    ASSERT_EQ(batch.exit_status, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    EXPECT_EQ(batch.out, "");
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        args single = {c.options.front(), c.lines[i]};
        single.insert(single.end(), c.options.begin() + 1, c.options.end());
        // One path serves all single runs of a case; each run replaces the file of the run before,
        // so it has to be compared before the next iteration.
        const std::string single_path = dir.path(std::string("single.") + c.extension);
        single.insert(single.end(), {"-O", single_path});
        ASSERT_EQ(run_barimg(single).exit_status, 0) << c.lines[i];
        const std::string file = read_file(dir.path(std::to_string(i + 1) + "." + c.extension));
        // Two empty contents would compare equal, so emptiness is ruled out before the comparison.
        EXPECT_FALSE(file.empty()) << c.lines[i];
        EXPECT_EQ(file, read_file(single_path)) << "line " << i + 1 << ": " << c.lines[i];
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, which limits what
// the name field of a table row may hold.
INSTANTIATE_TEST_SUITE_P(cases, batch_same_bytes, testing::ValuesIn(same_bytes_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct naming_case {
    const char* name;
    const char* lines;
    const char* file_template;
    // Compared as a whole vector with sorted_entries, so the order counts: in byte order '-' comes
    // before '_', and '_' before lower-case letters.
    std::vector<std::string> files;  // sorted
};

// In unsafe_bytes, letters, digits, '-', '.' and '_' may stay, other bytes become '_', and names
// made up of dots are replaced too: "a/b c" gives a_b_c, ".." gives __, and a lone "." gives _.
// Six lines thus yield five files. In crlf_lines the last line has no line end and still counts.
const naming_case naming_cases[] = {
    {"line_numbers", "A1\nB2\nC3\n", "{n}.svg", {"1.svg", "2.svg", "3.svg"}},
    {"padded_line_numbers", "A1\nB2\n", "label-{n:6}.svg", {"label-000001.svg", "label-000002.svg"}},
    {"data", "A1\nb-2.x_y\n", "{data}.svg", {"A1.svg", "b-2.x_y.svg"}},
    {"unsafe_bytes", "a/b c\n..\n.\n\xe9t\xe9\n*?\n-\n", "{data}",
     {"-", "_", "__", "_t_", "a_b_c"}},
    {"number_and_data", "x y\nx/y\n", "{n:2}_{data}.svg", {"01_x_y.svg", "02_x_y.svg"}},
    {"crlf_lines", "A1\r\nB2\r\nC3", "{data}.svg", {"A1.svg", "B2.svg", "C3.svg"}},
    {"in_a_directory", "A1\n", "sub/{data}.svg", {"sub/A1.svg"}},
};

class batch_naming : public testing::TestWithParam<naming_case> {};

TEST_P(batch_naming, names_each_file_from_the_template) {
    const naming_case& c = GetParam();
    scratch_dir dir;
    // Output goes to a directory of its own, so that the listing is not mixed with lines.txt.
    std::filesystem::create_directory(dir.path("out"));
    // The program is not expected to create directories, so sub has to exist for the
    // in_a_directory row. The other rows have it too but do not list it, which relies on
    // sorted_entries naming files and not empty directories.
    std::filesystem::create_directory(dir.path("out/sub"));
    const program_run run = run_batch(dir, c.lines, {"-C128", "-SVG", "-O", dir.path("out/") + c.file_template});
    std::vector<std::string> expected = c.files;
    const bool repeats = std::string(c.name) == "unsafe_bytes";  // ".." and "*?" both give "__"
    // One refused line is enough for exit status 1, even though the other five files are written.
    EXPECT_EQ(run.exit_status, repeats ? 1 : 0) << run.err;
    EXPECT_EQ(sorted_entries(dir.path("out")), expected);
    if (repeats) {
        EXPECT_EQ(run.err, "line 5: the file name " + dir.path("out/__") + " was line 2's already\n");
    }
}

INSTANTIATE_TEST_SUITE_P(cases, batch_naming, testing::ValuesIn(naming_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(batch_naming, crlf_lines_draw_what_lf_lines_draw) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.path("lf"));
    std::filesystem::create_directory(dir.path("crlf"));
    // The status is asserted first because a carriage return kept in the data would make it
    // something other than digits and get the line refused.
    ASSERT_EQ(run_batch(dir, "4901234567894\n036000291452\n", {"-JAN", "-PNG", "-O", dir.path("lf/{n}.png")}).exit_status, 0);
    ASSERT_EQ(run_batch(dir, "4901234567894\r\n036000291452\r\n", {"-JAN", "-PNG", "-O", dir.path("crlf/{n}.png")})
                  .exit_status,
              0);
    for (const char* name : {"1.png", "2.png"})
        EXPECT_EQ(read_file(dir.path(std::string("lf/") + name)), read_file(dir.path(std::string("crlf/") + name)));
}

TEST(batch_refusals, the_other_lines_are_written_and_each_reason_has_its_line) {
    scratch_dir dir;
    const std::string lines =
        "4901234567894\n"   // 1
        "4901234567890\n"   // 2: a wrong check digit
        "\n"                // 3: empty
        "96385074\n"        // 4
        "49012345\n"        // 5: EAN-8 with a wrong check digit
        "036000291452\n"    // 6
        "4901234567894\n";  // 7: the name of line 1
    const program_run run = run_batch(dir, lines, {"-JAN", "-PNG", "-O", dir.path("{data}.png")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    // The expected digits follow from the weights 1 and 3. For 490123456789 the weighted sum is
    // 126, so 4 brings it to 130; for the seven digits 4901234, where the first weighs 3, the sum
    // is 43 and 7 brings it to 50.
    EXPECT_EQ(run.err,
              "line 2: the check digit of 490123456789 is 4\n"
              "line 3: the data is empty\n"
              "line 5: the check digit of 4901234 is 7\n"
              "line 7: the file name " + dir.path("4901234567894.png") + " was line 1's already\n");
    EXPECT_EQ(sorted_entries(dir.path("")),
              (std::vector<std::string>{"036000291452.png", "4901234567894.png", "96385074.png", "lines.txt"}));
    for (const char* name : {"036000291452.png", "4901234567894.png", "96385074.png"})
        EXPECT_TRUE(load_image(read_file(dir.path(name)))) << name;
}

// With three jobs all the lines can be in hand at once, so a name must not count as taken until
// the earlier line is known to have given a file.
TEST(batch_refusals, a_name_whose_earlier_line_was_refused_is_still_free) {
    scratch_dir dir;
    // Lines 1 and 2 and 3 all name A_.png; line 1 gives no file, so line 2 does, and line 3 is refused.
    const program_run run = run_batch(dir, "A*\nA \nA!\n", {"--jobs", "3", "-C39", "-PNG", "-O", dir.path("{data}.png")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "line 1: Code 39 data may hold only 0-9 A-Z a-z - . space $ / + % and \\\n"
              "line 3: the file name " + dir.path("A_.png") + " was line 2's already\n");
    EXPECT_EQ(read_file(dir.path("A_.png")), run_barimg({"-C39", "A ", "-PNG"}).out);
}

TEST(batch_refusals, the_processs_own_streams_are_no_files) {
    scratch_dir dir;
    for (const char* name : {"/dev/stdout", "/dev/fd/{n}", "/proc/self/fd/1"}) {
        const program_run run = run_batch(dir, "A\n", {"-C39", "-O", name});
        EXPECT_EQ(run.exit_status, 1) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_NE(run.err.find("line 1: a batch writes files, never standard output or another stream"),
                  std::string::npos)
            << run.err;
    }
}

TEST(batch_refusals, a_line_with_a_nul_byte_or_too_long_is_refused) {
    scratch_dir dir;
    // The explicit length 5 keeps the bytes after the NUL, where a plain C string would end at
    // "ab". The second line is 4,464 bytes over the limit of 65,536.
    const std::string lines = std::string("ab\0c\n", 5) + std::string(70000, 'x') + "\nok\n";
    const program_run run = run_batch(dir, lines, {"-C128", "-SVG", "-O", dir.path("{n}.svg")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "line 1: the line holds a NUL byte\nline 2: the line is longer than 65536 bytes\n");
    // The line "ok" must still be number 3: the rest of an overlong line has to be skipped up to
    // its newline, not taken as a further line.
    EXPECT_EQ(sorted_entries(dir.path("")), (std::vector<std::string>{"3.svg", "lines.txt"}));
}

TEST(batch_refusals, an_unwritable_directory_refuses_its_lines) {
    scratch_dir dir;
    const program_run run = run_batch(dir, "A1\nB2\n", {"-C128", "-SVG", "-O", dir.path("missing/{n}.svg")});
    EXPECT_EQ(run.exit_status, 1);
    // Each line reports the directory for itself; the first failure does not end the batch.
    EXPECT_EQ(run.err,
              "line 1: cannot write to the output file's directory\n"
              "line 2: cannot write to the output file's directory\n");
}

struct batch_rejection_case {
    const char* name;
    args arguments;  // after --batch FILE
    const char* reason;
};

// The --jobs rows sit on both sides of the range 1 to 1024. Twenty nines exceed even an unsigned
// 64-bit integer, so the value has to be refused as out of range and not wrapped or cut to fit.
const batch_rejection_case batch_rejection_cases[] = {
    {"no_output_file", {"-JAN", "-PNG"}, "a batch writes files, never standard output: give -O a file name such as {n:6}.png"},
    {"standard_output", {"-JAN", "-PNG", "-O", "-"}, "a batch writes files, never standard output: give -O a file name such as {n:6}.png"},
    {"no_symbology", {"-PNG", "-O", "{n}.png"}, "no symbology option given"},
    {"unknown_placeholder", {"-JAN", "-O", "{N}.png"}, "-O: {N} is no placeholder; a batch knows {n}, {n:6} and {data}"},
    {"unclosed_placeholder", {"-JAN", "-O", "{n.png"}, "-O: {n.png is no placeholder; a batch knows {n}, {n:6} and {data}"},
    {"zero_width", {"-JAN", "-O", "{n:0}.png"}, "-O: {n:0} is no placeholder; a batch knows {n}, {n:6} and {data}"},
    {"no_jobs", {"--jobs", "0", "-JAN", "-O", "{n}.png"}, "--jobs must be a number of jobs, 1 to 1024"},
    {"jobs_without_a_number", {"-JAN", "-O", "{n}.png", "--jobs"}, "--jobs must be a number of jobs, 1 to 1024"},
    {"too_many_jobs", {"--jobs", "1025", "-JAN", "-O", "{n}.png"}, "--jobs must be a number of jobs, 1 to 1024"},
    {"jobs_past_any_int", {"--jobs", "99999999999999999999", "-JAN", "-O", "{n}.png"},
     "--jobs must be a number of jobs, 1 to 1024"},
};

class batch_rejection : public testing::TestWithParam<batch_rejection_case> {};

TEST_P(batch_rejection, draws_nothing_and_says_why) {
    const batch_rejection_case& c = GetParam();
    scratch_dir dir;
    const program_run run = run_batch(dir, "4901234567894\n", c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    // The reason comes without a "line N:" prefix: these faults lie in the options, so the batch
    // is turned down before it reports on any line.
    EXPECT_EQ(run.err, std::string(c.reason) + "\n");
    EXPECT_EQ(sorted_entries(dir.path("")), std::vector<std::string>{"lines.txt"});
}

INSTANTIATE_TEST_SUITE_P(cases, batch_rejection, testing::ValuesIn(batch_rejection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(batch_input, a_missing_file_is_refused) {
    scratch_dir dir;
    const program_run run = run_barimg({"--batch", dir.path("none.txt"), "-JAN", "-O", dir.path("{n}.png")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "cannot open " + dir.path("none.txt") + ": No such file or directory\n");
}

TEST(batch_input, standard_input_when_the_file_is_a_dash_or_left_out) {
    for (const bool dash : {true, false}) {
        scratch_dir dir;
        args arguments = {"--batch"};
        // When the dash is left out, the argument after --batch is -JAN, which must be read as an
        // option and not as the file's name.
        if (dash) arguments.push_back("-");
        arguments.insert(arguments.end(), {"-JAN", "-PNG", "-O", dir.path("{n}.png")});
        const program_run run = run_program_with_input(BARIMG_PROGRAM, arguments, "4901234567894\n96385074\n");
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(sorted_entries(dir.path("")), (std::vector<std::string>{"1.png", "2.png"}));
    }
}

TEST(batch_input, the_file_may_follow_a_leading_jobs_option) {
    scratch_dir dir;
    write_file(dir.path("lines.txt"), "96385074\n");
    // Standard input carries a different number from the file. If the path after --jobs 2 were
    // missed, the result would be 4901234567894.png instead of 96385074.png.
    const program_run run = run_program_with_input(
        BARIMG_PROGRAM, {"--batch", "--jobs", "2", dir.path("lines.txt"), "-JAN", "-PNG", "-O", dir.path("{data}.png")},
        "4901234567894\n");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(sorted_entries(dir.path("")), (std::vector<std::string>{"96385074.png", "lines.txt"}));
}

TEST(batch_input, an_existing_file_is_replaced_and_keeps_its_mode) {
    scratch_dir dir;
    write_file(dir.path("1.png"), "previous contents");
    // Mode 640 tells a kept mode from a fresh one: under the usual umask of 022 a new file gets
    // 644, and a private temporary file has 600.
    ASSERT_EQ(run_program("chmod", {"640", dir.path("1.png")}).exit_status, 0);
    const program_run run = run_batch(dir, "4901234567894\n", {"-JAN", "-PNG", "-O", dir.path("{n}.png")});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(load_image(read_file(dir.path("1.png"))));
    EXPECT_EQ(run_program("stat", {"-c", "%a", dir.path("1.png")}).out, "640\n");
    // The exact listing also shows that no temporary file stays behind after the replacement.
    EXPECT_EQ(sorted_entries(dir.path("")), (std::vector<std::string>{"1.png", "lines.txt"}));
}

TEST(batch_input, a_query_knows_no_batch) {
    // A query is one argument whose parts are joined by '&'. The batch option must be refused at
    // either end of it and in capitals as well.
    for (const char* query : {"--batch&-JAN&-O&x.png", "-JAN&4901234567894&--BATCH"}) {
        const program_run run = run_barimg({query});
        EXPECT_EQ(run.exit_status, 1) << query;
        EXPECT_EQ(run.out, "") << query;
    }
}

// Data for a Code 128 batch: varied lengths and bytes, every 37th line too long to draw.
std::string mixed_lines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) {
        if (i % 37 == 0) {
            lines += std::string(81, 'x') + "\n";
            continue;
        }
        lines += "item " + std::to_string(i * 7919) + std::string(static_cast<std::size_t>(i % 13), 'a' + i % 26) + "\n";
    }
    return lines;
}

TEST(batch_jobs, give_the_same_files_and_reports_whatever_their_number) {
    scratch_dir dir;
    const std::string lines = mixed_lines(400);
    std::vector<program_run> runs;
    for (const char* jobs : {"1", "8"}) {
        std::filesystem::create_directory(dir.path(jobs));
        runs.push_back(run_batch(dir, lines, {"--jobs", jobs, "-C128", "-PNG", "-C", "2", "-O", dir.path(jobs) + "/{n:4}.png"}));
    }
    EXPECT_EQ(runs[0].exit_status, 1);
    EXPECT_EQ(runs[1].exit_status, 1);
    EXPECT_EQ(std::count(runs[0].err.begin(), runs[0].err.end(), '\n'), 400 / 37);
    EXPECT_EQ(runs[0].err.rfind("line 37: ", 0), 0u) << runs[0].err;
    // Eight jobs may finish their lines in any order, yet the reports must come out in line order,
    // exactly as with one job.
    EXPECT_EQ(runs[0].err, runs[1].err);
    const std::vector<std::string> files = sorted_entries(dir.path("1"));
    EXPECT_EQ(files.size(), 400u - 400 / 37);
    EXPECT_EQ(sorted_entries(dir.path("8")), files);
    for (const std::string& name : files)
        ASSERT_EQ(read_file(dir.path("1/" + name)), read_file(dir.path("8/" + name))) << name;
}

// This process's environment with `options` added to ASAN_OPTIONS, which
// only a sanitized build reads.
std::vector<std::string> environment_with_sanitizer_options(const std::string& options) {
    std::vector<std::string> environment;
    // An inherited value is joined on after a colon, so that the child gets a single variable:
    // with a=1 inherited, the result is the new options followed by ":a=1". Two entries of one
    // name would leave it open which of them is read.
    std::string sanitizer_options = "ASAN_OPTIONS=" + options;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        if (entry.starts_with("ASAN_OPTIONS="))
            sanitizer_options.append(":").append(entry.substr(entry.find('=') + 1));
        else
            environment.emplace_back(entry);
    }
    environment.push_back(sanitizer_options);
    return environment;
}

// A batch fed through a pipe (so that it cannot know its length) while its
// files are removed as they appear; the peak resident memory of the process,
// or -1 when it failed, with what it said in `err`.
long peak_kilobytes_for(int lines, const scratch_dir& dir, std::string& err) {
    int feed[2];
    if (pipe(feed) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
    // The child must not hold the write end itself, or it would never see the end of its input and
    // the wait below would not return.
    posix_spawn_file_actions_addclose(&actions, feed[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string err_path = dir.path("stderr.txt");
    // Errors go to a file because nobody reads them while the child runs; a pipe could fill up and
    // stall it.
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string output = dir.path("{n:6}.png");
    const char* argv[] = {BARIMG_PROGRAM, "--batch", "-JAN", "-PNG", "-C", "2", "-O", output.c_str(), nullptr};
    // AddressSanitizer's quarantine holds freed memory back on purpose, up to
    // 256 MiB; without it a sanitized build shows what the program keeps.
    std::vector<std::string> environment =
        environment_with_sanitizer_options("quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    // These pointers reach into the strings of environment, which must stay unchanged until the
    // spawn is done.
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, BARIMG_PROGRAM, &actions, nullptr, const_cast<char* const*>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With a read end still open here, writes after the child's death would block for good once
    // the pipe was full.
    close(feed[0]);
    if (spawned != 0) {
        close(feed[1]);
        return -1;
    }
    std::atomic<bool> finished{false};
    std::thread remover([&] {
        char name[32];
        // The number moves on only after its file has been removed, so files go in line order. A
        // file not there yet is tried again after 200 microseconds; once the child has ended it
        // will not come, and the loop stops.
        for (int n = 1; n <= lines;) {
            // Six zero-padded digits must match the {n:6} of the output template, or no file would
            // ever be found.
            std::snprintf(name, sizeof name, "/%06d.png", n);
            if (unlink((dir.path("") + name).c_str()) == 0)
                ++n;
            else if (finished)
                break;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::string chunk;
    for (int n = 1; n <= lines; ++n) {
        chunk += "4901234567894\n";
        // Lines are 14 bytes long, so a chunk goes out after 4,682 of them, at 65,548 bytes. The
        // second condition sends the remainder; a run of 2,000 lines is one write of 28,000 bytes.
        if (chunk.size() >= 1 << 16 || n == lines) {
            if (write(feed[1], chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
            chunk.clear();
        }
    }
    close(feed[1]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. The total for all children would carry the peak of
    // earlier runs into later ones.
    wait4(pid, &status, 0, &usage);
    // Must be set before the join: if the child failed early, the remover waits for a file that
    // never comes and ends only on this flag.
    finished = true;
    remover.join();
    err = read_file(err_path).substr(0, 2000);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // On Linux ru_maxrss is in kilobytes.
    return usage.ru_maxrss;
}

TEST(batch_memory, stays_bounded_over_a_long_pipe) {
    scratch_dir dir;
    std::string err;
    // The short run measures what the program needs regardless of length; the long one may exceed
    // it by 4 MiB at most.
    const long short_batch = peak_kilobytes_for(2000, dir, err);
    ASSERT_GT(short_batch, 0) << err;
    const long long_batch = peak_kilobytes_for(200000, dir, err);
    ASSERT_GT(long_batch, 0) << err;
    // A hundred times the lines: anything kept per line, even 20 bytes, shows.
    EXPECT_LT(long_batch, short_batch + 4096) << short_batch << " KiB for 2,000 lines, " << long_batch
                                              << " KiB for 200,000";
}

// barimg on a terminal (its standard output and error), its standard input
// from `input`; `after_a_while` runs once it has run 1.6 s, so longer than
// the second after which a batch shows its progress.
struct terminal_run {
    std::string shown;  // what the terminal received
    int exit_status = -1;
};

terminal_run run_on_a_terminal(const args& arguments, int input, const std::function<void()>& after_a_while) {
    std::vector<char*> argv = {const_cast<char*>(BARIMG_PROGRAM)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return {};
    if (pid == 0) {
        // forkpty has tied all three standard streams to the terminal; only standard input is then
        // replaced, so output and errors still arrive there.
        dup2(input, 0);
        execv(BARIMG_PROGRAM, argv.data());
        // _exit skips the exit handlers and buffered output that the fork copied from the test
        // process. It is reached only if execv fails.
        _exit(127);
    }
    terminal_run run;
    // Collects output until the time is up or the program ends. The time left is worked out anew
    // each round, so steady output cannot stretch the wait, and a poll that is interrupted or
    // times out just returns to that check.
    const auto read_for = [&](std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd p{terminal, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            // On Linux, reading the terminal's master side fails once the other side is closed, so
            // an error here is the normal end.
            if (n <= 0) return;  // the program ended
            run.shown.append(buffer, static_cast<std::size_t>(n));
        }
    };
    read_for(std::chrono::milliseconds(1600));
    after_a_while();
    read_for(std::chrono::milliseconds(10000));
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    // Death by a signal is reported as a shell does it: signal 11 gives 139.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// On a terminal, once the batch has run a second, a progress line redrawn in
// place and cleared at the end; here the lines come through a pipe, slowly.
TEST(batch_progress, is_shown_on_a_terminal_and_cleared) {
    scratch_dir dir;
    // Close-on-exec, so that the program holds no write end and sees the pipe end.
    int feed[2];
    ASSERT_EQ(pipe2(feed, O_CLOEXEC), 0);
    const std::string lines = "4901234567894\n4901234567890\n";
    // Both lines fit in the pipe's buffer, so this write does not block although no reader has
    // started. The batch then sits waiting for more input until the write end is closed after 1.6
    // seconds, which gives the progress line time to appear.
    ASSERT_EQ(write(feed[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    const terminal_run run =
        run_on_a_terminal({"--batch", "-JAN", "-PNG", "-O", dir.path("{n}.png")}, feed[0], [&] { close(feed[1]); });
    close(feed[0]);
    EXPECT_EQ(run.exit_status, 1);
    // The terminal turns a newline into a carriage return and a newline, so the message is looked
    // for without its line end.
    EXPECT_NE(run.shown.find("line 2: the check digit of 490123456789 is 4"), std::string::npos) << run.shown;
    // Lines done, and no "of" how many: a pipe has no known length.
    EXPECT_NE(run.shown.find("\033[K2 lines, "), std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(" a second, 1 refused"), std::string::npos) << run.shown;
    // A carriage return and an erase to the end of the line leave the cursor on an empty line,
    // with nothing of the progress line remaining.
    EXPECT_TRUE(run.shown.ends_with("\r\033[K")) << run.shown;
}

// A regular file's lines are counted for the progress line. The batch waits
// on its second file, a FIFO, until the test reads it.
TEST(batch_progress, counts_the_lines_of_a_file) {
    scratch_dir dir;
    write_file(dir.path("lines.txt"), "4901234567894\n96385074\n036000291452\n");
    ASSERT_EQ(mkfifo(dir.path("2.png").c_str(), 0600), 0);
    const int input = open(dir.path("lines.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    std::string through_the_fifo;
    const terminal_run run =
        run_on_a_terminal({"--batch", "--jobs", "1", "-JAN", "-PNG", "-O", dir.path("{n}.png")}, input, [&] {
            // Not blocking, and for at most five seconds, should the program never open it.
            const int fifo = open(dir.path("2.png").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char buffer[4096];
            // A non-blocking open succeeds even with no writer yet, so poll does the waiting. When
            // the program closes its end, read returns 0 and the loop stops. A failed open is
            // caught before the first poll.
            for (pollfd p{fifo, POLLIN, 0}; fifo >= 0 && poll(&p, 1, 5000) > 0;) {
                const ssize_t n = read(fifo, buffer, sizeof buffer);
                if (n <= 0) break;
                through_the_fifo.append(buffer, static_cast<std::size_t>(n));
            }
            if (fifo >= 0) close(fifo);
        });
    close(input);
    EXPECT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find(" of 3 lines, "), std::string::npos) << run.shown;
    EXPECT_TRUE(run.shown.ends_with("\r\033[K")) << run.shown;
    EXPECT_TRUE(load_image(through_the_fifo));
    // The third file proves that the batch went on normally after the FIFO was read.
    EXPECT_TRUE(load_image(read_file(dir.path("3.png"))));
}

#ifdef BARIMG_STRACE_PROGRAM
// What reaches the disk when: a new file has no old content to lose and is
// not synced; a replaced one is, before its rename; a batch syncs its file
// system once at the end instead of file by file.
struct sync_calls {
    int fsync = 0;
    int syncfs = 0;
};

sync_calls traced_sync_calls(const scratch_dir& dir, const args& arguments) {
    // -f follows threads and child processes, so calls made by the batch's jobs are counted too.
    args traced = {"-f", "-qq", "-e", "trace=fsync,fdatasync,syncfs,sync", "-o", dir.path("trace.txt"), BARIMG_PROGRAM};
    traced.insert(traced.end(), arguments.begin(), arguments.end());
    // LeakSanitizer cannot work under a tracer.
    const std::vector<std::string> environment = environment_with_sanitizer_options("detect_leaks=0");
    const program_run run = run_program(BARIMG_STRACE_PROGRAM, traced, &environment);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::string trace = read_file(dir.path("trace.txt"));
    // With -f every line is "PID call(arguments) = result".
    sync_calls calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // The space before the name and the bracket after it matter: a call that strace splits in
        // two has the bracket only in its first half, so it is counted once.
        calls.fsync += line.find(" fsync(") != std::string::npos || line.find(" fdatasync(") != std::string::npos;
        calls.syncfs += line.find(" syncfs(") != std::string::npos;
    }
    return calls;
}

// Tracing may be forbidden, in some containers for example. A trial run on the command true lets
// the test be skipped there instead of failing.
bool can_trace() {
    scratch_dir dir;
    return run_program(BARIMG_STRACE_PROGRAM, {"-qq", "-o", dir.path("t"), "true"}).exit_status == 0;
}

TEST(durability, new_files_are_not_synced_one_by_one) {
    if (!can_trace()) GTEST_SKIP() << "strace cannot trace here";
    scratch_dir dir;
    sync_calls calls = traced_sync_calls(dir, {"-JAN", "4901234567894", "-PNG", "-O", dir.path("new.png")});
    EXPECT_EQ(calls.fsync, 0) << "a new file";
    // The same command again: new.png now exists, so this run replaces it and must sync once.
    calls = traced_sync_calls(dir, {"-JAN", "4901234567894", "-PNG", "-O", dir.path("new.png")});
    EXPECT_EQ(calls.fsync, 1) << "a file replaced";
    write_file(dir.path("lines.txt"), "4901234567894\n96385074\n036000291452\n");
    // Only 2.png has earlier contents. Within a batch even this replacement causes no fsync of its
    // own and is covered by the single syncfs.
    write_file(dir.path("2.png"), "previous contents");
    calls = traced_sync_calls(dir, {"--batch", dir.path("lines.txt"), "--jobs", "2", "-JAN", "-PNG", "-O", dir.path("{n}.png")});
    EXPECT_EQ(calls.fsync, 0) << "a batch, one file of it replaced";
    EXPECT_EQ(calls.syncfs, 1) << "a batch";
    EXPECT_TRUE(load_image(read_file(dir.path("2.png"))));
}
#endif

}  // namespace
