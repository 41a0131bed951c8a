// Writing the image to the file named by -O without ever leaving it
// truncated or half written.
#pragma once

#include <string>
#include <string_view>

namespace barimg {

// What the replacing of a regular file relies on. A chroot or a small
// container may have no /proc, and some file systems no unnamed files.
struct output_system {
    std::string own_files = "/proc/self/fd";  // where the process's open files have names
    bool unnamed_files = true;                // O_TMPFILE, tried before a named temporary file
};

// Why the image cannot be written to `path`, or empty when it can: the
// name of one of the process's own streams that is open for writing, a
// device or FIFO that may be opened, a file that opening for writing would
// allow in a directory that may be written, or a new file there.
std::string output_file_problem(const std::string& path);

// The bytes go where `path` leads, after every symbolic link of the chain
// (at most 40, as the kernel follows): /dev/stdout, /dev/stderr, /dev/fd/N
// and /proc/self/fd/N are the process's own streams, written as they are
// (at their offset, appending where they append); a device or FIFO is
// written directly; a regular file (or a new one) is written to a new file
// of its directory, renamed over it only once complete, with the old
// file's permission bits and, where the process may set them, its owner
// and group. On failure nothing is left behind and an existing file is as
// it was. Returns false on failure.
bool write_output_file(const std::string& path, std::string_view bytes, const output_system& system = {});

}  // namespace barimg
