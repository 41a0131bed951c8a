// What the web entries answer: the image with the headers an image endpoint
// should send (type, length, a strong ETag, caching for a year), 304 for an
// ETag the client already has, 400 with the reason, 405 for other methods.
#pragma once

#include <string>
#include <string_view>

#include "raster/image.hpp"

namespace barimg {

// What one web request may cost: images above this many pixels are
// refused. 2^22 keeps the worst request near a tenth of a second and a few
// megabytes.
inline constexpr long long default_server_pixel_cap = 1LL << 22;

// The cap the server's configuration sets in BARIMG_MAX_PIXELS (null: not
// set): a positive number, at most the program's own limit; anything
// unreadable keeps the default.
long long server_pixel_cap(const char* setting);

// One request as the web server passes it (null: not given).
struct http_request {
    const char* method = nullptr;         // REQUEST_METHOD; null is GET, as when run by hand
    const char* query = nullptr;          // QUERY_STRING, still URL-encoded
    const char* if_none_match = nullptr;  // HTTP_IF_NONE_MATCH
    long long pixel_cap = default_server_pixel_cap;
};

// The whole CGI answer: its HTTP status (200, 304, 400 or 405) and its
// bytes, header lines, an empty line, and the body. The same request always
// gives the same bytes.
struct http_response {
    int status;
    std::string bytes;
};
http_response http_answer(const http_request& request);

// The strong ETag of a body of this type: the program's version and a
// SHA-256 of the type and the bytes.
std::string entity_tag(std::string_view type, std::string_view body);

// Whether an If-None-Match value ("*", or a list of tags, weak or strong)
// names this tag.
bool matches_entity_tag(std::string_view if_none_match, std::string_view tag);

std::string sha256_hex(std::string_view bytes);

}  // namespace barimg
