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

// How durable write_output_file makes a file that replaces an existing one.
struct output_file_options {
    // fsync it before the rename, so that a crash cannot leave the name with
    // neither the old bytes nor the new. A new file has no old content to
    // lose and is never synced here; a batch turns this off and makes all its
    // files durable at once with sync_file_system.
    bool sync_replaced = true;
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
// it was. Returns false on failure. Safe to call from several threads at once.
// The directory a file name is in: the text before its last slash, "/" for
// a name in the root, "." for one without a slash.
std::string_view directory_of(std::string_view path);

// Whether the name, after its links, is one of the process's own streams
// (/dev/stdout, /dev/fd/N, ...), which write_output_file writes as the stream.
bool names_own_stream(const std::string& path);

bool write_output_file(const std::string& path, std::string_view bytes, const output_system& system = {},
                       output_file_options options = {});

enum class new_file_result { written, failed, not_taken };

// The cheap path for a name that is not there yet, with no look at it first
// (on tmpfs a look at a missing name waits for the directory's lock, which
// every file made there takes): an unnamed file gets the bytes, then the
// name, in one link. Not taken where the name is there already (a file, a
// link, a device, a stream), or without unnamed files or the process's own
// file names: write_output_file does the rest. On failure nothing is left.
new_file_result write_new_file(const std::string& path, std::string_view bytes, const output_system& system = {});

// Makes everything written to the file system that holds `path` durable
// (syncfs; sync when `path` cannot be opened); false when that fails.
bool sync_file_system(const std::string& path);

}  // namespace barimg
