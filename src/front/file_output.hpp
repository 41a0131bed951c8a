// Writing the image to the file named by -O without ever leaving it
// truncated or half written.
#pragma once

#include <string>
#include <string_view>

namespace barimg {

// Why the file cannot be written, or empty when it looks writable: its
// directory exists and can be written, or it is a device or FIFO that can be opened.
std::string output_file_problem(const std::string& path);

// A regular file (or a new one) gets the bytes in a new file of its
// directory, renamed over it only once complete; it keeps its permission
// bits, and a symbolic link stays a link while its target is replaced. A
// device or FIFO is written directly. On failure nothing is left behind and
// an existing file is as it was. Returns false on failure.
bool write_output_file(const std::string& path, std::string_view bytes);

}  // namespace barimg
