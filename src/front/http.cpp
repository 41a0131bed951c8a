/*
 * Turns one web request into a complete CGI answer held in a single string. The method and query
 * are checked first, then the image is drawn, its bytes are hashed into a tag, and that tag is
 * compared with the ones the client sent. Each failed check returns early through one helper that
 * builds the plain-text error. Nothing here writes output or keeps state between calls.
 */
#include "front/http.hpp"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <string>

#include "front/driver.hpp"
#include "front/integers.hpp"
#include "raster/render.hpp"

#ifndef BARIMG_VERSION
// Must be a string literal: entity_tag joins it to its neighbours by literal concatenation.
#define BARIMG_VERSION "0"
#endif

namespace barimg {
namespace {

// Every answer: the browser must not guess another type than the one sent.
constexpr std::string_view nosniff = "X-Content-Type-Options: nosniff\n";
constexpr std::string_view immutable = "Cache-Control: public, max-age=31536000, immutable\n";

// Each line in `extra_headers` must bring its own newline, since the next header follows it
// directly. A status other than 405 is worded as 400. For HEAD the body is left out, but
// Content-Length still counts it, final newline included.
http_response refusal(int status, std::string_view extra_headers, const std::string& reason, bool head) {
    const std::string body = reason + "\n";
    const std::string_view status_line = status == 405 ? "405 Method Not Allowed" : "400 Bad Request";
    std::string out = "Status: " + std::string(status_line) + "\n" + std::string(extra_headers) +
                      "Content-type: text/plain; charset=us-ascii\nContent-Length: " + std::to_string(body.size()) +
                      "\nCache-Control: no-store\n" + std::string(nosniff) + "\n";
    if (!head) out += body;
    return {status, std::move(out)};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

long long server_pixel_cap(const char* setting) {
    if (!setting) return default_server_pixel_cap;
    // A setting above max_image_pixels is lowered to it by the saturating read; "0", "-5" and
    // "12k" all give the default.
    const std::optional<long long> value = read_digits(setting, max_image_pixels);
    return value && *value > 0 ? *value : default_server_pixel_cap;
}

std::string sha256_hex(std::string_view bytes) {
    // SHA-256 (FIPS 180-4), for tags that no two images share.
    sha256_ctx hash;
    sha256_init(&hash);
    sha256_update(&hash, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&hash, digest.size(), digest.data());
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    out.reserve(2 * digest.size());
    for (std::uint8_t b : digest) {
        // High half first: byte 0xa7 becomes "a7".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string entity_tag(std::string_view type, std::string_view body) {
    // The type is hashed with the bytes, so the same bytes under another
    // type get another tag; 128 bits of the hash are plenty for a tag.
    std::string typed(type);
    // The newline marks where the type ends, so type "a" with body "bc" hashes differently from
    // "ab" with "c".
    typed += '\n';
    typed += body;
    return "\"" BARIMG_VERSION "-" + sha256_hex(typed).substr(0, 32) + "\"";
}

bool matches_entity_tag(std::string_view if_none_match, std::string_view tag) {
    // If-None-Match compares weakly (RFC 9110 13.1.2): W/ does not matter.
    while (!if_none_match.empty()) {
        const std::size_t comma = if_none_match.find(',');
        std::string_view candidate = trimmed(if_none_match.substr(0, comma));
        if (candidate == "*") return true;
        if (candidate.substr(0, 2) == "W/") candidate.remove_prefix(2);
        if (candidate == tag) return true;
        // Without this break the last entry would repeat forever: npos + 1 wraps to 0 and nothing
        // is removed.
        if (comma == std::string_view::npos) break;
        if_none_match.remove_prefix(comma + 1);
    }
    return false;
}

http_response http_answer(const http_request& request) {
    const std::string_view method = request.method ? request.method : "GET";
    const bool head = method == "HEAD";
    if (method != "GET" && !head)
        return refusal(405, "Allow: GET, HEAD\n", "barimg.cgi answers GET and HEAD only", false);
    if (!request.query || !*request.query)
        return refusal(400, "", "no query: try barimg.cgi?-JAN&4901234567894&-PNG", head);
    // The tag depends on the drawn bytes, so even a request that ends in 304 is drawn in full;
    // only the transfer is saved.
    drawn_image drawn = draw_query(request.query, request.pixel_cap);
    if (drawn.result.exit_status != 0) return refusal(400, "", drawn.result.reason, head);

    const std::string_view type = media_type(drawn.format);
    const std::string tag = entity_tag(type, drawn.bytes);
    if (request.if_none_match && matches_entity_tag(request.if_none_match, tag))
        return {304, "Status: 304 Not Modified\nETag: " + tag + "\n" + std::string(immutable) + std::string(nosniff) +
                         "\n"};
    std::string out = "Content-type: " + std::string(type) + "\nContent-Length: " + std::to_string(drawn.bytes.size()) +
                      "\nETag: " + tag + "\n" + std::string(immutable) + std::string(nosniff) + "\n";
    if (!head) out += drawn.bytes;
    return {200, std::move(out)};
}

}  // namespace barimg
