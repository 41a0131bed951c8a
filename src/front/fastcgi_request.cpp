/*
 * Judges how far the bytes received so far make up one FastCGI request, and keeps nothing between
 * calls: each call scans again from the first byte. Records must come as one begin record, then
 * PARAMS, then STDIN, both streams closed by an empty record. The result is a refusal, a partial
 * state with the total number of bytes wanted before another scan can get further, or a whole
 * request with its length. Parameter pairs are checked for form only, and neither they nor the
 * body are handed back.
 */
#include "front/fastcgi_request.hpp"

#include <fastcgi.h>

#include <cstdint>
#include <string>

namespace barimg {
namespace {

unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

// A name-value pair's length: one byte below 128, else four with the top bit set (FastCGI 1.0, 3.4).
bool read_length(std::string_view pairs, std::size_t& at, std::size_t& length) {
    if (at >= pairs.size()) return false;
    if (byte_at(pairs, at) < 0x80) {
        length = byte_at(pairs, at++);
        return true;
    }
    if (pairs.size() - at < 4) return false;
    // The bytes 80 00 01 2C give 300: the top bit is only the marker and is masked off.
    length = (std::size_t{byte_at(pairs, at) & 0x7f} << 24) | (std::size_t{byte_at(pairs, at + 1)} << 16) |
             (std::size_t{byte_at(pairs, at + 2)} << 8) | byte_at(pairs, at + 3);
    at += 4;
    return true;
}

// Whether the PARAMS stream is a run of whole name-value pairs, each within it.
bool well_formed_pairs(std::string_view pairs) {
    for (std::size_t at = 0; at < pairs.size();) {
        std::size_t name = 0;
        std::size_t value = 0;
        if (!read_length(pairs, at, name) || !read_length(pairs, at, value)) return false;
        // Compared by subtraction, name first, so neither difference can wrap around; read_length
        // never leaves at past the end.
        if (name > pairs.size() - at || value > pairs.size() - at - name) return false;
        at += name + value;
    }
    return true;
}

request_scan partial(request_state state, std::size_t wanted, bool keep) { return {state, wanted, 0, keep}; }

}  // namespace

request_scan scan_fastcgi_request(std::string_view bytes) {
    enum class stage { begin, params, body } at_stage = stage::begin;
    unsigned request_id = 0;
    bool keep = false;
    std::string params;
    std::size_t head_end = 0;
    std::size_t at = 0;
    const request_scan refused{request_state::refused};
    for (std::size_t records = 0;; ++records) {
        const bool in_head = at_stage != stage::body;
        // The head is measured from the first byte, the body from where the head ended, so a long
        // head does not use up the body's share.
        const std::size_t limit = in_head ? fastcgi_head_limit : head_end + fastcgi_body_limit;
        const request_scan too_long = in_head ? refused : request_scan{request_state::body_too_long, 0, 0, keep};
        // Tested before asking for more bytes, so a request past its limit is not waited for. The
        // record count bounds the scan even when the records are tiny.
        if (records == fastcgi_record_limit || at + FCGI_HEADER_LEN > limit) return too_long;
        const request_state waiting = in_head ? request_state::partial_head : request_state::partial_body;
        if (bytes.size() < at + FCGI_HEADER_LEN) return partial(waiting, at + FCGI_HEADER_LEN, keep);

        // version, type, request id (2), content length (2), padding length, reserved
        const unsigned version = byte_at(bytes, at);
        const unsigned type = byte_at(bytes, at + 1);
        const unsigned id = byte_at(bytes, at + 2) << 8 | byte_at(bytes, at + 3);
        const std::size_t content = byte_at(bytes, at + 4) << 8 | byte_at(bytes, at + 5);
        // Padding counts toward the limits but is no content: length bytes 01 02 with padding 6
        // put the end 8 + 258 + 6 = 272 bytes after at.
        const std::size_t end = at + FCGI_HEADER_LEN + content + byte_at(bytes, at + 6);
        const unsigned expected_type = at_stage == stage::begin    ? FCGI_BEGIN_REQUEST
                                       : at_stage == stage::params ? FCGI_PARAMS
                                                                   : FCGI_STDIN;
        // One request at a time, in order: no management record (GET_VALUES and the
        // unknown ones), no second request, no other stream.
        if (version != FCGI_VERSION_1 || type != expected_type || id == FCGI_NULL_REQUEST_ID) return refused;
        if (at_stage != stage::begin && id != request_id) return refused;
        if (end > limit) return too_long;
        if (bytes.size() < end) return partial(waiting, end, keep);

        const std::string_view body = bytes.substr(at + FCGI_HEADER_LEN, content);
        switch (at_stage) {
            case stage::begin:  // role (2), flags, reserved (5)
                if (content != sizeof(FCGI_BeginRequestBody)) return refused;
                if ((byte_at(body, 0) << 8 | byte_at(body, 1)) != FCGI_RESPONDER) return refused;
                keep = (byte_at(body, 2) & FCGI_KEEP_CONN) != 0;
                request_id = id;
                at_stage = stage::params;
                break;
            case stage::params:
                // A pair may straddle two records, so the pairs are judged only once the empty
                // record closes the stream.
                if (content == 0) {
                    if (!well_formed_pairs(params)) return refused;
                    head_end = end;
                    at_stage = stage::body;
                }
                params += body;
                break;
            case stage::body:
                if (content == 0) return {request_state::whole, 0, end, keep};
                break;
        }
        at = end;
    }
}

}  // namespace barimg
