// barimg.cgi: the CGI entry for web servers that pass the query in
// QUERY_STRING. A run is exactly `barimg "$QUERY_STRING"`; when it is
// rejected, the page author gets a 400 answer that says why.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/driver.hpp"

namespace {
int bad_request(const std::string& reason) {
    std::printf("Status: 400 Bad Request\nContent-type: text/plain; charset=us-ascii\n\n%s\n", reason.c_str());
    std::fflush(stdout);
    return 1;
}
}  // namespace

int main() {
    const char* query = std::getenv("QUERY_STRING");
    if (!query || !*query) return bad_request("no query: try barimg.cgi?-JAN&4901234567894&-PNG");
    const barimg::run_result result = barimg::run_query(query, stdout);
    if (result.exit_status != 0) return bad_request(result.reason);
    return 0;
}
