// Drives the run driver in process, as both entries do: the input's first
// byte picks a CGI query (the rest of the input) or an argument vector (the
// rest split at NUL bytes). Output goes to /dev/null; files named by "-O"
// are redirected into one scratch file, so no input can name a path.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    barimg::run_result result;
    if (data[0] % 2 == 0) {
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
