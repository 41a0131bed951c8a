#include "front/http.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "front/driver.hpp"
#include "raster/render.hpp"

#ifndef BARIMG_VERSION
#define BARIMG_VERSION "0"
#endif

namespace barimg {
namespace {

// SHA-256 (FIPS 180-4), for tags that no two images share.
class sha256 {
public:
    void update(std::string_view data) {
        for (char c : data) {
            block_[filled_++] = static_cast<std::uint8_t>(c);
            if (filled_ == block_.size()) compress();
        }
        length_ += data.size();
    }
    std::array<std::uint8_t, 32> finish() {
        const std::uint64_t bits = length_ * 8;
        block_[filled_++] = 0x80;
        if (filled_ > 56) {
            while (filled_ < 64) block_[filled_++] = 0;
            compress();
        }
        while (filled_ < 56) block_[filled_++] = 0;
        for (int i = 7; i >= 0; --i) block_[filled_++] = static_cast<std::uint8_t>(bits >> (8 * i));
        compress();
        std::array<std::uint8_t, 32> digest{};
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * b));
        return digest;
    }

private:
    static constexpr std::array<std::uint32_t, 64> k = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
    };
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    void compress() {
        std::array<std::uint32_t, 64> w{};
        for (std::size_t i = 0; i < 16; ++i)
            w[i] = static_cast<std::uint32_t>(block_[4 * i]) << 24 | static_cast<std::uint32_t>(block_[4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<std::uint32_t, 8> v = state_;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            v = {t1 + s0 + maj, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (std::size_t i = 0; i < 8; ++i) state_[i] += v[i];
        filled_ = 0;
    }

    std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0;
};

// Every answer: the browser must not guess another type than the one sent.
constexpr std::string_view nosniff = "X-Content-Type-Options: nosniff\n";
constexpr std::string_view immutable = "Cache-Control: public, max-age=31536000, immutable\n";

std::string refusal(std::string_view status, std::string_view extra_headers, const std::string& reason, bool head) {
    const std::string body = reason + "\n";
    std::string out = "Status: " + std::string(status) + "\n" + std::string(extra_headers) +
                      "Content-type: text/plain; charset=us-ascii\nContent-Length: " + std::to_string(body.size()) +
                      "\nCache-Control: no-store\n" + std::string(nosniff) + "\n";
    if (!head) out += body;
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string_view media_type(output_format format) {
    switch (format) {
    case output_format::jpeg:
        return "image/jpeg";
    case output_format::svg:
        return "image/svg+xml";
    case output_format::png:
    case output_format::png1:
        break;
    }
    return "image/png";
}

std::string content_type_header(output_format format) {
    return "Content-type: " + std::string(media_type(format)) + "\n\n";
}

long long server_pixel_cap(const char* setting) {
    if (!setting || !*setting) return default_server_pixel_cap;
    long long value = 0;
    for (const char* c = setting; *c; ++c) {
        if (*c < '0' || *c > '9') return default_server_pixel_cap;
        value = value * 10 + (*c - '0');
        if (value > max_image_pixels) return max_image_pixels;
    }
    return value > 0 ? value : default_server_pixel_cap;
}

std::string sha256_hex(std::string_view bytes) {
    sha256 hash;
    hash.update(bytes);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : hash.finish()) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string entity_tag(std::string_view type, std::string_view body) {
    // The type is hashed with the bytes, so the same bytes under another
    // type get another tag; 128 bits of the hash are plenty for a tag.
    std::string typed(type);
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
        if (comma == std::string_view::npos) break;
        if_none_match.remove_prefix(comma + 1);
    }
    return false;
}

std::string http_answer(const http_request& request) {
    const std::string_view method = request.method ? request.method : "GET";
    const bool head = method == "HEAD";
    if (method != "GET" && !head)
        return refusal("405 Method Not Allowed", "Allow: GET, HEAD\n", "barimg.cgi answers GET and HEAD only",
                       false);
    if (!request.query || !*request.query)
        return refusal("400 Bad Request", "", "no query: try barimg.cgi?-JAN&4901234567894&-PNG", head);
    drawn_image drawn = draw_query(request.query, request.pixel_cap);
    if (drawn.result.exit_status != 0) return refusal("400 Bad Request", "", drawn.result.reason, head);

    const std::string_view type = media_type(drawn.format);
    const std::string tag = entity_tag(type, drawn.bytes);
    if (request.if_none_match && matches_entity_tag(request.if_none_match, tag))
        return "Status: 304 Not Modified\nETag: " + tag + "\n" + std::string(immutable) + std::string(nosniff) + "\n";
    std::string out = "Content-type: " + std::string(type) + "\nContent-Length: " + std::to_string(drawn.bytes.size()) +
                      "\nETag: " + tag + "\n" + std::string(immutable) + std::string(nosniff) + "\n";
    if (!head) out += drawn.bytes;
    return out;
}

}  // namespace barimg
