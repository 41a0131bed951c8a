#include "front/file_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace barimg {
namespace {

namespace fs = std::filesystem;

// The kernel's limit on the symbolic links followed in one lookup (MAXSYMLINKS).
constexpr int max_symbolic_links = 40;

// Where a name leads: one of the process's own streams, or the last name of
// its chain of links, which may not exist yet.
struct destination {
    int stream = -1;      // a file descriptor of this process, or -1
    std::string path;     // otherwise the file the bytes replace or create
    std::string problem;  // why the name leads nowhere; empty when it leads somewhere
};

// The file descriptor a name stands for when it names one of the process's
// own streams: /dev/stdin, /dev/stdout, /dev/stderr, and N in /dev/fd,
// /proc/self/fd, /proc/thread-self/fd, or any other name of the directory
// /proc/self/fd is. Such a name is the stream itself, not the file behind it.
std::optional<int> own_stream(const fs::path& name) {
    // Only a name that ends in stdin, stdout, stderr or digits can be one:
    // every other is known without taking the path apart.
    const std::string_view text = name.native();
    const std::string_view last = text.substr(text.rfind('/') + 1);
    const bool digits = !last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits && last != "stdin" && last != "stdout" && last != "stderr") return std::nullopt;
    static constexpr std::array<std::string_view, 3> standard = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    const fs::path normal = name.lexically_normal();
    for (std::size_t fd = 0; fd < standard.size(); ++fd)
        if (normal == standard[fd]) return static_cast<int>(fd);

    const std::string number = normal.filename().string();
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const fs::path directory = normal.parent_path();
    bool descriptors = directory == "/dev/fd" || directory == "/proc/self/fd" || directory == "/proc/thread-self/fd";
    if (!descriptors) {
        std::error_code missing;
        const fs::path real = fs::canonical(directory, missing);
        descriptors = !missing && real == fs::canonical("/proc/self/fd", missing) && !missing;
    }
    if (!descriptors) return std::nullopt;
    return std::stoi(number);
}

destination follow(const std::string& path) {
    if (path.empty()) return {-1, {}, "the output file name is empty"};
    fs::path name = path;
    for (int links = 0; links <= max_symbolic_links; ++links) {
        if (const std::optional<int> fd = own_stream(name)) return {*fd, {}, {}};
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno == ENOENT) return {-1, name.string(), {}};  // a new file, once its directory is judged
            if (errno == ELOOP) break;
            return {-1, {}, "cannot reach the output file's directory"};
        }
        if (!S_ISLNK(st.st_mode)) return {-1, name.string(), {}};
        std::error_code unreadable;
        const fs::path link = fs::read_symlink(name, unreadable);
        if (unreadable) return {-1, {}, "cannot read the output file's symbolic link"};
        name = link.is_absolute() ? link : name.parent_path() / link;
    }
    return {-1, {}, "the output file's symbolic links loop or run deeper than 40"};
}

}  // namespace

std::string_view directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return path.substr(0, std::max<std::size_t>(slash, 1));
}

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool write_directly(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes);
    return (::close(fd) == 0) && written;
}

// A name for a temporary file in `directory`, new in this process: threads
// writing files at once never try the same one.
std::string temporary_name(const std::string& directory) {
    static std::atomic<unsigned long> counter{0};
    return directory + "/.barimg-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

std::string stream_problem(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return "the output stream " + std::to_string(fd) + " is not open";
    if ((flags & O_ACCMODE) == O_RDONLY) return "the output stream " + std::to_string(fd) + " is not open for writing";
    return {};
}

// A new file with the bytes, named in the directory, or nothing (and
// nothing left behind) on failure. Unnamed first, where the file system has
// them: a run killed while writing leaves nothing. It gets a name only when
// complete, through the process's own names of its open files (linkat
// through them needs no privilege); without either, a named temporary file.
// A new file gets `mode` less the umask from the kernel: the umask is never
// changed, not even for a moment, since other threads may be making files.
std::optional<std::string> complete_temporary(const std::string& directory, std::string_view bytes,
                                              const struct stat* old, mode_t mode, const output_system& system,
                                              output_file_options options) {
    const bool unnamed = system.unnamed_files && ::access(system.own_files.c_str(), X_OK) == 0;
    std::string temporary;
    int file = unnamed ? ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    bool named = file < 0;
    for (int attempt = 0; named && file < 0 && attempt < 100; ++attempt) {
        temporary = temporary_name(directory);
        file = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (file < 0 && errno != EEXIST) break;
    }
    if (file < 0) return std::nullopt;

    // The owner first, then the bytes, then the mode: a change of owner, and
    // a write by a process without CAP_FSETID, clear the set-user-ID and
    // set-group-ID bits, which fchmod sets last.
    if (old && ::fchown(file, old->st_uid, old->st_gid) != 0) (void)::fchown(file, static_cast<uid_t>(-1), old->st_gid);
    // Only an existing file has old contents to keep safe from a crash; a new one has none to lose.
    const bool sync = old && options.sync_replaced;
    bool ok = write_all(file, bytes) && (!old || ::fchmod(file, mode) == 0) && (!sync || ::fsync(file) == 0);
    if (ok && !named) {
        // A name taken meanwhile is tried again.
        const std::string self = system.own_files + "/" + std::to_string(file);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = temporary_name(directory);
            named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (named || errno != EEXIST) break;
        }
        ok = named;
    }
    ok = (::close(file) == 0) && ok;
    if (ok) return temporary;
    if (named) ::unlink(temporary.c_str());
    return std::nullopt;
}

// `old` is the file replaced, or null for a new one.
bool replace_file(const std::string& target, const struct stat* old, std::string_view bytes,
                  const output_system& system, output_file_options options) {
    // The new file gets the old one's permission bits, or what a new file gets.
    const mode_t mode = old ? old->st_mode & 07777 : 0666;
    const std::optional<std::string> temporary =
        complete_temporary(std::string(directory_of(target)), bytes, old, mode, system, options);
    if (!temporary) return false;
    if (::rename(temporary->c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary->c_str());
    return false;
}

}  // namespace

bool names_own_stream(const std::string& path) { return follow(path).stream >= 0; }

std::string output_file_problem(const std::string& path) {
    const destination to = follow(path);
    if (!to.problem.empty()) return to.problem;
    if (to.stream >= 0) return stream_problem(to.stream);

    struct stat st {};
    const bool exists = ::stat(to.path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return "the output file is a directory";
    if (exists && !S_ISREG(st.st_mode))
        return ::access(to.path.c_str(), W_OK) == 0 ? "" : "cannot open the output file";
    // A file is replaced only where it could be written in place, as cp would write it.
    if (exists && ::faccessat(AT_FDCWD, to.path.c_str(), W_OK, AT_EACCESS) != 0)
        return "the output file may not be written";
    const std::string directory(directory_of(to.path));
    if (::access(directory.c_str(), W_OK | X_OK) != 0) return "cannot write to the output file's directory";
    // In a sticky directory (/tmp) only the owners of the file or of the directory may replace it.
    struct stat dir {};
    const uid_t self = ::geteuid();
    if (exists && ::stat(directory.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && self != 0 &&
        self != st.st_uid && self != dir.st_uid)
        return "the output file belongs to another user in a sticky directory";
    return {};
}

bool write_output_file(const std::string& path, std::string_view bytes, const output_system& system,
                       output_file_options options) {
    const destination to = follow(path);
    if (!to.problem.empty()) return false;
    if (to.stream >= 0) return write_all(to.stream, bytes);
    struct stat st {};
    const bool exists = ::stat(to.path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return write_directly(to.path, bytes);
    return replace_file(to.path, exists ? &st : nullptr, bytes, system, options);
}

new_file_result write_new_file(const std::string& path, std::string_view bytes, const output_system& system) {
    if (!system.unnamed_files || path.empty()) return new_file_result::not_taken;
    const int fd = ::open(std::string(directory_of(path)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return new_file_result::not_taken;
    if (!write_all(fd, bytes)) {
        ::close(fd);
        return new_file_result::failed;
    }
    const std::string self = system.own_files + "/" + std::to_string(fd);
    const bool linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const int link_error = errno;
    if (::close(fd) != 0 && linked) {
        ::unlink(path.c_str());
        return new_file_result::failed;
    }
    if (linked) return new_file_result::written;
    // There already, or no names for the process's files (no /proc).
    return link_error == EEXIST || link_error == ENOENT ? new_file_result::not_taken : new_file_result::failed;
}

bool sync_file_system(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A directory that may be written but not read: every file system, then.
        ::sync();
        return true;
    }
    const bool synced = ::syncfs(fd) == 0;
    return (::close(fd) == 0) && synced;
}

}  // namespace barimg
