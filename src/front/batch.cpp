#include "front/batch.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "front/file_output.hpp"
#include "front/integers.hpp"

namespace barimg {
namespace {

constexpr std::string_view jobs_option = "--jobs";
constexpr long long most_jobs = 1024;
// No symbology takes data near this long; a longer line is refused unread.
constexpr std::size_t longest_line = 65536;
// A job takes this many lines at a time, fewer when no more are buffered,
// so that jobs seldom meet at the lock. Each draws one image at a time; the
// lines taken and not yet reported, at most twice this many per job, are all
// the batch holds, whatever its length.
constexpr long long lines_per_take = 16;

bool safe_name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// The data as a piece of a file name: no slash, no byte a shell or another
// system would stumble over, and never a name of its own ("", ".", "..").
std::string safe_data(std::string_view data) {
    std::string out(data);
    for (char& c : out)
        if (!safe_name_byte(c)) c = '_';
    if (out.empty() || out == "." || out == "..") out.assign(std::max<std::size_t>(out.size(), 1), '_');
    return out;
}

// The lines of a file descriptor: each ends at LF, a CR before it dropped;
// the last may lack its LF.
class line_reader {
public:
    explicit line_reader(int fd) : fd_(fd), buffer_(2 * longest_line) {}

    enum class status { line, too_long, end, failed };

    // Whether a whole line is read already, so that next() need not wait.
    bool line_buffered() const { return std::memchr(buffer_.data() + begin_, '\n', end_ - begin_) != nullptr; }

    status next(std::string& line) {
        bool too_long = false;
        for (;;) {
            const char* begin = buffer_.data() + begin_;
            const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end_ - begin_));
            if (newline) {
                const std::size_t length = static_cast<std::size_t>(newline - begin);
                begin_ += length + 1;
                if (too_long || length > longest_line + 1) return status::too_long;
                return take(line, begin, length);
            }
            if (end_ - begin_ > longest_line + 1) {
                too_long = true;  // skipped up to its end
                begin_ = end_ = 0;
            }
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return status::failed;
            if (n == 0) {
                if (end_ == 0 && !too_long) return status::end;
                const std::size_t length = end_;
                begin_ = end_ = 0;
                if (too_long) return status::too_long;
                return take(line, buffer_.data(), length);
            }
            end_ += static_cast<std::size_t>(n);
        }
    }

private:
    static status take(std::string& line, const char* begin, std::size_t length) {
        if (length > 0 && begin[length - 1] == '\r') --length;
        line.assign(begin, length);
        return line.size() > longest_line ? status::too_long : status::line;
    }

    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};

// The lines of a regular file, for the progress line; nothing for a pipe.
std::optional<long long> count_lines(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    long long lines = 0;
    char last = '\n';
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        lines += std::count(buffer.data(), buffer.data() + n, '\n');
        last = buffer[static_cast<std::size_t>(n) - 1];
        offset += n;
    }
    return lines + (last != '\n');
}

// The arguments of a batch, taken apart once.
struct batch_setup {
    std::string input_path;                 // empty: standard input
    int jobs = 1;
    std::vector<std::string_view> arguments;  // one run's, without FILE and --jobs
    std::vector<bool> data_after;             // whether the line's data goes after each of them
    std::size_t output_index = 0;             // where in them the -O template is
    name_template names;
};

std::optional<batch_setup> set_up(std::span<const std::string_view> given, std::string& refusal) {
    batch_setup setup;
    setup.jobs = usable_cores();
    // FILE is the first word, or the first after a leading --jobs N.
    std::size_t file_index = given.size() >= 2 && given[0] == jobs_option ? 2 : 0;
    if (file_index < given.size() && given[file_index] != jobs_option &&
        (given[file_index] == "-" || role_of_argument(given[file_index]) == argument_role::none)) {
        if (given[file_index] != "-") setup.input_path.assign(given[file_index]);
    } else {
        file_index = given.size();
    }
    std::optional<std::size_t> output;
    bool symbology_given = false;
    const auto add = [&](std::string_view argument, bool data_after) {
        setup.arguments.push_back(argument);
        setup.data_after.push_back(data_after);
    };
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (i == file_index) continue;
        const std::string_view argument = given[i];
        if (argument == jobs_option) {
            // Read past the most, so that a larger number is refused, not lowered.
            const std::optional<long long> jobs =
                i + 1 < given.size() ? read_digits(given[++i], most_jobs + 1) : std::nullopt;
            if (!jobs || *jobs < 1 || *jobs > most_jobs) {
                refusal = "--jobs must be a number of jobs, 1 to " + std::to_string(most_jobs);
                return std::nullopt;
            }
            setup.jobs = static_cast<int>(*jobs);
            continue;
        }
        const argument_role role = role_of_argument(argument);
        add(argument, role == argument_role::data_option);
        symbology_given = symbology_given || role == argument_role::data_option;
        if ((role == argument_role::value_option || role == argument_role::output_option) && i + 1 < given.size()) {
            if (role == argument_role::output_option) output = setup.arguments.size();
            add(given[++i], false);
        }
    }
    if (!symbology_given) {
        refusal = "no symbology option given";
        return std::nullopt;
    }
    if (!output || setup.arguments[*output] == "-") {
        refusal = "a batch writes files, never standard output: give -O a file name such as {n:6}.png";
        return std::nullopt;
    }
    setup.output_index = *output;
    std::optional<name_template> names = name_template::parse(setup.arguments[*output], refusal);
    if (!names) return std::nullopt;
    setup.names = std::move(*names);
    return setup;
}

// One line on its way: read, drawn, written, reported.
struct line_work {
    long long number = 0;
    std::string data;
    std::string name;
    std::string refusal;  // why it gave no file; empty when it did
    // An earlier line had the same name: this one is drawn only once that
    // line is finished, and only if it gave no file.
    bool name_taken_before = false;
};

// A new name is taken in one link, with no look at it first; a name that is
// there is judged as a single run judges it, then replaced. Nothing is
// synced: the batch makes its files durable at its end. Why the file could
// not be written, or empty.
std::string write_file(const std::string& name, std::string_view bytes) {
    switch (write_new_file(name, bytes)) {
    case new_file_result::written:
        return {};
    case new_file_result::failed:
        return "the image could not be written";
    case new_file_result::not_taken:
        break;
    }
    // The name is there already. Images are never run together on a stream,
    // however the name is spelled.
    if (names_own_stream(name)) return "a batch writes files, never standard output or another stream: " + name;
    if (std::string problem = output_file_problem(name); !problem.empty()) return problem;
    return write_output_file(name, bytes, {}, {.sync_replaced = false}) ? "" : "the image could not be written";
}

// Draws a line as one run with its data and its file name, and writes the file.
void draw_and_write(const batch_setup& setup, line_work& work) {
    if (!work.refusal.empty() || work.name_taken_before) return;
    std::vector<std::string_view> arguments;
    arguments.reserve(setup.arguments.size() + 2);
    for (std::size_t i = 0; i < setup.arguments.size(); ++i) {
        arguments.push_back(i == setup.output_index ? std::string_view(work.name) : setup.arguments[i]);
        if (setup.data_after[i]) arguments.push_back(work.data);
    }
    // The file is judged only when it is there already, below.
    drawn_image drawn = draw_arguments(arguments, false);
    if (drawn.result.exit_status != 0) {
        work.refusal = std::move(drawn.result.reason);
        return;
    }
    work.refusal = write_file(work.name, delivered_bytes(std::move(drawn)));
}

class batch_run {
public:
    batch_run(const batch_setup& setup, int input, std::FILE* standard_error)
        : setup_(setup), input_(input), standard_error_(standard_error) {}

    int run() {
        std::thread progress;
        if (::isatty(::fileno(standard_error_))) progress = std::thread([this] { show_progress(); });
        const bool read_whole = run_jobs();
        {
            std::lock_guard lock(progress_mutex_);
            finished_ = true;
        }
        progress_wake_.notify_all();
        if (progress.joinable()) progress.join();
        bool ok = read_whole && failures_ == 0;
        for (const auto& [device, path] : file_systems_)
            if (!sync_file_system(path)) {
                report("the files could not be made durable on the file system of " + path);
                ok = false;
            }
        return ok ? 0 : 1;
    }

private:
    // The next line, named and checked; false at the end of the input.
    bool read_line(line_work& work) {
        const line_reader::status status = reader_.next(work.data);
        switch (status) {
        case line_reader::status::end:
            return false;
        case line_reader::status::failed:
            report(std::string("the input could not be read: ") + std::strerror(errno));
            read_failed_ = true;
            return false;
        case line_reader::status::too_long:
            work.number = ++lines_read_;
            work.refusal = "the line is longer than " + std::to_string(longest_line) + " bytes";
            return true;
        case line_reader::status::line:
            break;
        }
        work.number = ++lines_read_;
        work.refusal.clear();
        work.name_taken_before = false;
        if (work.data.find('\0') != std::string::npos) {
            work.refusal = "the line holds a NUL byte";
            return true;
        }
        work.name = setup_.names.name(work.number, work.data);
        if (work.name == "-") work.name = "./-";  // a file, not standard output
        if (!setup_.names.names_differ()) work.name_taken_before = !names_seen_.insert(work.name).second;
        return true;
    }

    // Reported in line order: the refusal, or the file system to sync at the end.
    // A line whose name an earlier line had is settled here, once every earlier
    // line is: refused if one of them gave the file, else drawn now.
    void finish(line_work& work) {
        ++lines_done_;
        if (work.name_taken_before) {
            if (const auto owner = names_given_.find(work.name); owner != names_given_.end())
                work.refusal = "the file name " + work.name + " was line " + std::to_string(owner->second) + "'s already";
            else {
                work.name_taken_before = false;
                draw_and_write(setup_, work);
            }
        }
        if (work.refusal.empty() && !setup_.names.names_differ()) names_given_.emplace(work.name, work.number);
        if (!work.refusal.empty()) {
            ++failures_;
            report("line " + std::to_string(work.number) + ": " + work.refusal);
            return;
        }
        const std::string_view directory = directory_of(work.name);
        if (directory == last_directory_) return;
        last_directory_.assign(directory);
        struct stat st {};
        if (::stat(last_directory_.c_str(), &st) == 0) file_systems_.try_emplace(st.st_dev, last_directory_);
    }

    // Every job takes the next lines, draws and writes them, and reports the
    // lines finished at the head of a ring of slots, in line order; a job
    // waits only when the ring is full, behind a line still being drawn.
    bool run_jobs() {
        const long long window = static_cast<long long>(setup_.jobs) * 2 * lines_per_take;
        slots_.resize(static_cast<std::size_t>(window));
        done_.assign(static_cast<std::size_t>(window), false);
        std::vector<std::thread> others;
        for (int i = 1; i < setup_.jobs; ++i) others.emplace_back([this, window] { draw_lines(window); });
        draw_lines(window);
        for (std::thread& job : others) job.join();
        return !read_failed_;
    }

    // The input has a lock of its own, since reading may wait for a pipe:
    // the jobs that finished lines meanwhile still report them.
    void draw_lines(long long window) {
        const auto slot_of = [window](long long line) { return static_cast<std::size_t>(line % window); };
        for (;;) {
            long long first = 0, end = 0;
            {
                std::lock_guard input(input_mutex_);
                if (input_ended_) return;
                {
                    std::unique_lock ring(mutex_);
                    slot_free_.wait(ring, [&] { return handed_out_ + lines_per_take - reported_ <= window; });
                    first = end = handed_out_;
                }
                // The slots from handed_out_ on are free, and only the reader touches them.
                while (end - first < lines_per_take && (end == first || reader_.line_buffered())) {
                    if (!read_line(slots_[slot_of(end)])) {
                        input_ended_ = true;
                        break;
                    }
                    ++end;
                }
                std::lock_guard ring(mutex_);
                handed_out_ = end;
            }
            if (first == end) return;
            for (long long line = first; line < end; ++line) draw_and_write(setup_, slots_[slot_of(line)]);
            std::lock_guard ring(mutex_);
            for (long long line = first; line < end; ++line) done_[slot_of(line)] = true;
            const bool head = first == reported_;
            while (reported_ < handed_out_ && done_[slot_of(reported_)]) {
                finish(slots_[slot_of(reported_)]);
                done_[slot_of(reported_)] = false;
                ++reported_;
            }
            if (head) slot_free_.notify_all();
        }
    }

    void report(const std::string& message) {
        std::lock_guard lock(terminal_mutex_);
        // Over the progress line, which the next update draws again.
        const std::string text = (progress_shown_ ? "\r\033[K" : "") + message + "\n";
        std::fwrite(text.data(), 1, text.size(), standard_error_);
        std::fflush(standard_error_);
    }

    // On a terminal, once the batch has run a second: lines done (of how
    // many, for a file), the rate and the failures, in one line redrawn in
    // place and cleared at the end.
    void show_progress() {
        using clock = std::chrono::steady_clock;
        const clock::time_point start = clock::now();
        std::unique_lock lock(progress_mutex_);
        if (progress_wake_.wait_for(lock, std::chrono::seconds(1), [&] { return finished_; })) return;
        lock.unlock();
        const std::optional<long long> total = count_lines(input_);
        lock.lock();
        do {
            const long long done = lines_done_;
            const double seconds = std::chrono::duration<double>(clock::now() - start).count();
            std::string line = "\r\033[K" + std::to_string(done) + (total ? " of " + std::to_string(*total) : "") +
                               " lines, " + std::to_string(static_cast<long long>(done / seconds)) + " a second, " +
                               std::to_string(failures_.load()) + " refused";
            std::lock_guard terminal(terminal_mutex_);
            std::fwrite(line.data(), 1, line.size(), standard_error_);
            std::fflush(standard_error_);
            progress_shown_ = true;
        } while (!progress_wake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return finished_; }));
        std::lock_guard terminal(terminal_mutex_);
        std::fputs("\r\033[K", standard_error_);
        std::fflush(standard_error_);
        progress_shown_ = false;
    }

    const batch_setup& setup_;
    const int input_;
    std::FILE* const standard_error_;
    line_reader reader_{input_};
    long long lines_read_ = 0;
    bool read_failed_ = false;
    // Only when the template may repeat a name: the names read so far, and
    // those given to a file, with the line that has it.
    std::unordered_set<std::string> names_seen_;
    std::unordered_map<std::string, long long> names_given_;
    std::string last_directory_ = "\n";                      // no directory's text
    std::map<dev_t, std::string> file_systems_;              // a directory written in on each

    std::mutex input_mutex_;  // the reader and what read_line keeps
    bool input_ended_ = false;
    std::mutex mutex_;  // the ring and its counters, and what finish keeps
    std::condition_variable slot_free_;
    std::vector<line_work> slots_;
    std::vector<bool> done_;
    long long handed_out_ = 0, reported_ = 0;

    std::atomic<long long> lines_done_{0}, failures_{0};
    std::mutex progress_mutex_, terminal_mutex_;
    std::condition_variable progress_wake_;
    bool finished_ = false;
    bool progress_shown_ = false;  // under terminal_mutex_
};

}  // namespace

std::optional<name_template> name_template::parse(std::string_view text, std::string& refusal) {
    name_template result;
    if (text.empty()) {
        refusal = "the output file name is empty";
        return std::nullopt;
    }
    const auto literal = [&](std::string_view piece) {
        if (result.pieces_.empty() || result.pieces_.back().what != kind::literal)
            result.pieces_.push_back({kind::literal, {}, 0});
        result.pieces_.back().text += piece;
    };
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        literal(text.substr(0, open));
        if (open == std::string_view::npos) break;
        text.remove_prefix(open);
        const std::size_t close = text.find('}');
        const std::string_view placeholder = text.substr(0, close == std::string_view::npos ? text.size() : close + 1);
        if (placeholder == "{n}") {
            result.pieces_.push_back({kind::line_number, {}, 0});
        } else if (placeholder == "{data}") {
            result.pieces_.push_back({kind::data, {}, 0});
        } else if (const std::optional<long long> width =
                       placeholder.starts_with("{n:") && placeholder.ends_with("}")
                           ? read_digits(placeholder.substr(3, placeholder.size() - 4), 99)
                           : std::nullopt;
                   width && *width > 0 && *width < 20) {
            result.pieces_.push_back({kind::line_number, {}, static_cast<int>(*width)});
        } else {
            refusal = "-O: " + std::string(placeholder) + " is no placeholder; a batch knows {n}, {n:6} and {data}";
            return std::nullopt;
        }
        text.remove_prefix(placeholder.size());
    }
    return result;
}

std::string name_template::name(long long line_number, std::string_view data) const {
    std::string out;
    for (const piece& p : pieces_) switch (p.what) {
        case kind::literal:
            out += p.text;
            break;
        case kind::line_number: {
            const std::string digits = std::to_string(line_number);
            if (static_cast<int>(digits.size()) < p.width) out.append(static_cast<std::size_t>(p.width) - digits.size(), '0');
            out += digits;
            break;
        }
        case kind::data:
            out += safe_data(data);
            break;
        }
    return out;
}

bool name_template::names_differ() const {
    const auto has = [&](kind k) {
        return std::any_of(pieces_.begin(), pieces_.end(), [&](const piece& p) { return p.what == k; });
    };
    return has(kind::line_number) && !has(kind::data);
}

int usable_cores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

run_result run_batch(std::span<const std::string_view> arguments, std::FILE* standard_error) {
    const auto refused = [&](std::string reason) {
        const std::string text = reason + "\n";
        std::fwrite(text.data(), 1, text.size(), standard_error);
        return run_result{1, std::move(reason)};
    };
    std::string refusal;
    const std::optional<batch_setup> setup = set_up(arguments, refusal);
    if (!setup) return refused(std::move(refusal));
    int input = STDIN_FILENO;
    if (!setup->input_path.empty()) {
        input = ::open(setup->input_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) return refused("cannot open " + setup->input_path + ": " + std::strerror(errno));
    }
    const int status = batch_run(*setup, input, standard_error).run();
    if (input != STDIN_FILENO) ::close(input);
    if (status == 0) return {0, {}};
    return {1, "some lines gave no file"};
}

}  // namespace barimg
