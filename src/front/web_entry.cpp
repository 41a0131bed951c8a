#include "front/web_entry.hpp"

#include <fcgiapp.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/http.hpp"

namespace barimg {
namespace {

bool write_all(std::FILE* stream, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

// Reads what is left of a request's body, up to its end.
void drain(FCGX_Stream* in) {
    char buffer[4096];
    while (FCGX_GetStr(buffer, sizeof buffer, in) > 0) {
    }
}

}  // namespace

bool started_as_fastcgi() { return !FCGX_IsCGI(); }

int serve_cgi() {
    http_request request;
    request.method = std::getenv("REQUEST_METHOD");
    request.query = std::getenv("QUERY_STRING");
    request.if_none_match = std::getenv("HTTP_IF_NONE_MATCH");
    request.pixel_cap = server_pixel_cap(std::getenv("BARIMG_MAX_PIXELS"));
    const std::string answer = http_answer(request);
    // Once the answer's bytes may have gone out in part, nothing can follow them.
    if (!write_all(stdout, answer)) return 1;
    return answer.rfind("Status: 4", 0) == 0 ? 1 : 0;
}

int serve_fastcgi() {
    // A long-running process draws image after image: keep the heap it has
    // grown instead of trimming it after each and growing it again, and keep
    // large images off fresh mmaps.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    const long long pixel_cap = server_pixel_cap(std::getenv("BARIMG_MAX_PIXELS"));
    if (FCGX_Init() != 0) return 1;
    FCGX_Request request;
    if (FCGX_InitRequest(&request, 0, 0) != 0) return 1;
    while (FCGX_Accept_r(&request) >= 0) {
        http_request http;
        http.method = FCGX_GetParam("REQUEST_METHOD", request.envp);
        http.query = FCGX_GetParam("QUERY_STRING", request.envp);
        http.if_none_match = FCGX_GetParam("HTTP_IF_NONE_MATCH", request.envp);
        http.pixel_cap = pixel_cap;
        const std::string answer = http_answer(http);
        // A client that went away fails the write; its request is finished all the same.
        FCGX_PutStr(answer.data(), static_cast<int>(answer.size()), request.out);
        if (!request.keepConnection) {
            // With the whole request read, closing the connection at once loses nothing
            // (no unread bytes, so no reset); libfcgi would otherwise shut it down and
            // wait for the web server to hang up first, a wakeup more per request.
            drain(request.in);
            FCGX_Detach(&request);
        }
        FCGX_Finish_r(&request);
    }
    return 0;
}

}  // namespace barimg
