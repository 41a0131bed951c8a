// Drives the run driver in process, as both entries do: the input's first
// byte picks a CGI query (the rest of the input), an argument vector (the
// rest split at NUL bytes), or a web request (method, query and
// If-None-Match, split at NUL bytes) answered as the web entries answer it.
// Output goes to /dev/null; files named by "-O" are redirected into one
// scratch file, so no input can name a path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "front/driver.hpp"
#include "front/http.hpp"

namespace {

std::FILE* null_output() {
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    return sink;
}

bool is_output_option(std::string_view a) { return a.size() == 2 && a[0] == '-' && (a[1] == 'O' || a[1] == 'o'); }

const std::string& scratch_file() {
    static const std::string path = [] {
        static char dir[] = "/tmp/barimg-fuzz-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        std::atexit([] {
            std::remove((std::string(dir) + "/output").c_str());
            rmdir(dir);
        });
        return std::string(dir) + "/output";
    }();
    return path;
}

// What a web server relies on in every answer: header lines, an empty line,
// a body of the length announced (none for HEAD and 304), and for an image a
// tag that a second request naming it turns into a 304.
void check_web_answer(const std::string& method, const std::string& query, const char* if_none_match) {
    barimg::http_request request;
    request.method = method.empty() ? nullptr : method.c_str();
    request.query = query.c_str();
    request.if_none_match = if_none_match;
    const std::string answer = barimg::http_answer(request).bytes;
    const std::size_t end = answer.find("\n\n");
    if (end == std::string::npos) std::abort();
    const std::string headers = answer.substr(0, end + 1);
    const std::string body = answer.substr(end + 2);
    if (headers.find("X-Content-Type-Options: nosniff\n") == std::string::npos) std::abort();
    for (std::size_t at = 0; at < headers.size();) {
        const std::size_t line_end = headers.find('\n', at);
        if (headers.find(": ", at) >= line_end) std::abort();
        at = line_end + 1;
    }
    const bool not_modified = headers.rfind("Status: 304", 0) == 0;
    const std::size_t length_at = headers.find("Content-Length: ");
    if (method == "HEAD" || not_modified) {
        if (!body.empty()) std::abort();
    } else if (length_at != std::string::npos) {
        if (std::to_string(body.size()) != headers.substr(length_at + 16, headers.find('\n', length_at) - length_at - 16))
            std::abort();
    }
    const std::size_t tag_at = headers.find("ETag: ");
    if (tag_at != std::string::npos && !not_modified) {
        const std::string tag = headers.substr(tag_at + 6, headers.find('\n', tag_at) - tag_at - 6);
        request.if_none_match = tag.c_str();
        if (barimg::http_answer(request).bytes.rfind("Status: 304 Not Modified\n", 0) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 3 == 2) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t end; parts.size() < 2 && (end = rest.find('\0', start)) != std::string::npos; start = end + 1)
            parts.push_back(rest.substr(start, end - start));
        parts.push_back(rest.substr(start));
        const bool tag_given = parts.size() == 3;
        parts.resize(3);
        check_web_answer(parts[0], parts[1], tag_given ? parts[2].c_str() : nullptr);
        return 0;
    }
    barimg::run_result result;
    if (data[0] % 3 == 0) {
        result = barimg::run_query(rest, null_output(), barimg::default_server_pixel_cap);
    } else {
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = rest.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(rest.substr(start, end - start));
        arguments.push_back(rest.substr(start));
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
            if (is_output_option(arguments[i])) arguments[++i] = scratch_file();
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        result = barimg::run_arguments(views, null_output());
    }
    // A run either succeeds with no reason or is rejected with one.
    if ((result.exit_status == 0) != result.reason.empty() || (result.exit_status != 0 && result.exit_status != 1))
        std::abort();
    return 0;
}
