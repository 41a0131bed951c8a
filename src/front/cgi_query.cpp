/*
 * Turns a raw query into argument tokens in two steps: decode_query rewrites the string in place,
 * then split_query cuts the result, so its views last only as long as that string is left
 * unchanged.
 */
#include "front/cgi_query.hpp"

namespace barimg {
namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool decode_query(std::string& query) {
    // The output is written over the input and never overtakes it.
    std::size_t out = 0;
    bool clean = true;
    for (std::size_t in = 0; in < query.size(); ++in) {
        char c = query[in];
        // The bound keeps both digits inside the string: "%4" at the end stays as it is. "%2B"
        // gives a "+" that stays a plus, since a decoded byte skips the branches below.
        if (c == '%' && in + 2 < query.size() &&
            hex_value(query[in + 1]) >= 0 && hex_value(query[in + 2]) >= 0) {
            c = static_cast<char>(hex_value(query[in + 1]) * 16 + hex_value(query[in + 2]));
            in += 2;
        } else if (c == '+') {
            c = ' ';
        } else if (c == '\\') {
            continue;
        }
        clean = clean && c != '\0';
        query[out++] = c;
    }
    query.resize(out);
    return clean;
}

std::vector<std::string_view> split_query(std::string_view decoded) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < decoded.size()) {
        std::size_t end = decoded.find('&', start);
        if (end == std::string_view::npos) end = decoded.size();
        if (end > start) tokens.push_back(decoded.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

}  // namespace barimg
