#include "front/file_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace barimg {
namespace {

// The path the bytes finally replace: a symbolic link's target, so the link stays.
std::string resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (real) return real.get();
    // A dangling link names the file to create; anything else that does not exist is itself.
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    std::string link(target, static_cast<std::size_t>(n));
    if (link[0] == '/') return link;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool is_special(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool write_directly(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes);
    return (::close(fd) == 0) && written;
}

}  // namespace

std::string output_file_problem(const std::string& path) {
    if (path.empty()) return "the output file name is empty";
    const std::string target = resolved(path);
    if (is_special(target)) {
        struct stat st {};
        ::stat(target.c_str(), &st);
        if (S_ISDIR(st.st_mode)) return "the output file is a directory";
        return ::access(target.c_str(), W_OK) == 0 ? "" : "cannot open the output file";
    }
    if (::access(directory_of(target).c_str(), W_OK | X_OK) != 0) return "cannot write to the output file's directory";
    return {};
}

bool write_output_file(const std::string& path, std::string_view bytes) {
    const std::string target = resolved(path);
    if (is_special(target)) return write_directly(target, bytes);

    // The new file gets the old one's permission bits, or what a new file gets.
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    mode_t mode = old.st_mode & 07777;
    if (!existed) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string directory = directory_of(target);
    std::string temporary = directory + "/.barimg-XXXXXX";

    // An unnamed file first, where the file system has them: a run killed
    // while writing leaves nothing. It gets a name only when complete.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool named = !unnamed;
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    if (ok && unnamed) {
        // linkat through /proc needs no privilege; a name taken meanwhile is tried again.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = directory + "/.barimg-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (named || errno != EEXIST) break;
        }
        ok = named;
    }
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok && named) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace barimg
