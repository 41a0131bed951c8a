// barimg.cgi: the CGI entry for web servers that pass the query in
// QUERY_STRING. A run is exactly `barimg "$QUERY_STRING"` within the
// server's pixel cap; when it is rejected, the page author gets a 400
// answer that says why.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/driver.hpp"
#include "front/http.hpp"

namespace {
int bad_request(const std::string& reason) {
    std::printf("Status: 400 Bad Request\nContent-type: text/plain; charset=us-ascii\n\n%s\n", reason.c_str());
    std::fflush(stdout);
    return 1;
}
}  // namespace

int main() {
    // A client that goes away is a failed write, not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    const char* query = std::getenv("QUERY_STRING");
    if (!query || !*query) return bad_request("no query: try barimg.cgi?-JAN&4901234567894&-PNG");
    const barimg::run_result result =
        barimg::run_query(query, stdout, barimg::server_pixel_cap(std::getenv("BARIMG_MAX_PIXELS")));
    // Once image bytes may have gone out, no answer can follow them.
    if (result.delivery_failed) return 1;
    if (result.exit_status != 0) return bad_request(result.reason);
    return 0;
}
