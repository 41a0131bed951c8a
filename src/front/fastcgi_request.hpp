// What barimg.cgi checks of a FastCGI request before libfcgi reads it. The
// request is looked at where it lies, in the connection's receive queue,
// and handed on only once it has arrived whole and in the form a web
// server sends (FastCGI 1.0: BEGIN_REQUEST, PARAMS records ended by an
// empty one, STDIN records ended by an empty one), so that no read of it
// can wait on a client, and nothing else ever reaches the library.
#pragma once

#include <cstddef>
#include <string_view>

namespace barimg {

// A request's head, its BEGIN_REQUEST and PARAMS records through the empty
// one that ends them, may take this many bytes; the longest valid query is
// far below it. A longer head is refused without reading the rest.
inline constexpr std::size_t fastcgi_head_limit = 64 * 1024;
// The body (STDIN records), which no answer needs, is read up to this many
// bytes after the head; a longer one is not read, and the connection closes
// after the answer.
inline constexpr std::size_t fastcgi_body_limit = 64 * 1024;
// Records in a request that are looked at: a web server sends one or two in
// its head and a few in a body.
inline constexpr std::size_t fastcgi_record_limit = 64;

enum class request_state {
    partial_head,   // more bytes are needed before the head is whole
    partial_body,   // the head is whole; more bytes are needed for the body
    whole,          // head and body, through the empty STDIN record
    body_too_long,  // the head is whole, the body goes past the limits
    refused,        // not a request a web server sends, or a head too long
};

struct request_scan {
    request_state state = request_state::partial_head;
    std::size_t wanted = 0;        // partial: look again once this many bytes have arrived
    std::size_t length = 0;        // whole: the request's bytes
    bool keep_connection = false;  // the web server asked to keep the connection (FCGI_KEEP_CONN)
};

// The state of the request that begins these bytes, the first bytes a
// connection holds (or holds next, on a kept one).
request_scan scan_fastcgi_request(std::string_view bytes);

}  // namespace barimg
