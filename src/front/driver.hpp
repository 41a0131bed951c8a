// The run driver: one barcode per run, from the option walk to the bytes
// delivered and the exit status.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "raster/image.hpp"

namespace barimg {

struct run_result {
    int exit_status = 1;  // 0 when an image was written
    std::string reason;   // why a run was rejected; empty on success
};

// An image encoded in memory, not yet written anywhere.
struct drawn_image {
    run_result result;                          // exit status 0, or why the arguments were rejected
    output_format format = output_format::jpeg;
    bool web_mode = false;
    std::string bytes;                          // the image alone, without a header
    std::string output_path;                    // named by the last "-O"; empty: standard output
};

// Walks `arguments` as the command line (the program name excluded) and
// draws the image they ask for. The file named by -O is judged first unless
// `check_output_file` is false (a batch judges a name only when it is there).
drawn_image draw_arguments(std::span<const std::string_view> arguments, bool check_output_file = true);

// The CGI path: decodes and splits the query and walks its tokens in web
// mode, where "-O" and its value change nothing. Images of more than
// `pixel_cap` pixels are refused.
drawn_image draw_query(std::string query, long long pixel_cap);

// The bytes of a drawn image as they are delivered: after the header line in web mode.
std::string delivered_bytes(drawn_image&& drawn);

// What an argument is to the option walk: a batch lays each line's data in
// after the symbology options and its file name after -O.
enum class argument_role { none, flag, value_option, data_option, output_option };
argument_role role_of_argument(std::string_view argument);

// The drawings above, written: the image goes to the file named by the last
// "-O", replacing it only once complete, otherwise to `standard_output`.
run_result run_arguments(std::span<const std::string_view> arguments, std::FILE* standard_output);
run_result run_query(std::string query, std::FILE* standard_output, long long pixel_cap);

// The header line of web mode: "Content-type: image/png\n\n" and the like.
std::string content_type_header(output_format format);

// Writes all of `bytes` and flushes them; false when either fails.
bool write_and_flush(std::FILE* stream, std::string_view bytes);

// The text of --help and -h, and of --version ("barimg X.Y.Z").
std::string_view usage_text();
std::string version_text();

// What `main` does with its arguments: none is a rejection; exactly one is
// --help, -h, --version, or else a CGI query; more are a batch when the first
// is --batch (its refusals reported on `standard_error`), else the command line.
run_result run_main(int argc, const char* const* argv, std::FILE* standard_output,
                    std::FILE* standard_error = stderr);

}  // namespace barimg
