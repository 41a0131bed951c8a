// The CGI query: URL-decoded in place, then cut at '&' into the tokens that
// are walked like command-line arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace barimg {

// "%" and two hex digits give that byte, "+" a space, "\" nothing. A "%"
// without two hex digits after it stays a literal "%". Bytes produced are
// never decoded again. False when a decoded byte is NUL, which no argument
// can hold: such a query is refused, not cut short.
bool decode_query(std::string& query);

// The non-empty pieces between '&'s (an encoded "%26" among them, so '&' is
// never data), in order; they view into `decoded`.
std::vector<std::string_view> split_query(std::string_view decoded);

}  // namespace barimg
