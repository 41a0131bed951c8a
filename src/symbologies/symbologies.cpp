#include "symbologies/symbologies.hpp"

#include <array>

#include "symbologies/check_digits.hpp"
#include "symbologies/ean.hpp"

namespace barimg {
namespace {

encoded_result not_built_yet(std::string_view, int) { return std::nullopt; }

constexpr std::array<symbology_info, 8> symbologies = {{
    {1, make_ean_family, true, "EAN/UPC data must be 7, 8, 12 or 13 digits",
     "EAN/UPC data must be decimal digits; a 7-digit UPC-E begins with 0 or 1"},
    {2, not_built_yet, false, "NW-7 data must be 1 to 31 characters", "NW-7 is not available yet"},
    {3, not_built_yet, false, "Code 39 data must be 1 to 31 characters", "Code 39 is not available yet"},
    {4, not_built_yet, false, "Industrial 2 of 5 data must be 1 to 31 digits", "Industrial 2 of 5 is not available yet"},
    {5, not_built_yet, false, "Interleaved 2 of 5 data must be 1 to 31 digits",
     "Interleaved 2 of 5 is not available yet"},
    {6, not_built_yet, false, "Code 128 data must be 1 to 31 characters", "Code 128 is not available yet"},
    {7, not_built_yet, false, "Code 128 data must be 1 to 31 characters", "Code 128 is not available yet"},
    {8, not_built_yet, false, "Code 128 data must be 1 to 31 characters", "Code 128 is not available yet"},
}};

}  // namespace

void append_check(check_kind check, std::string& data) {
    switch (check) {
    case check_kind::none:
        break;
    case check_kind::mod10:
        append_mod10_check(data, 3);
        break;
    case check_kind::code39:
    case check_kind::code128a:
    case check_kind::code128b:
    case check_kind::code128c:
        break;
    }
}

const symbology_info& symbology_by_number(int number) {
    return symbologies[static_cast<std::size_t>(number - 1)];
}

encoded_result make_ean_family(std::string_view data, int width_class) {
    switch (data.size()) {
    case 13:
        return make_ean13(data, width_class);
    case 12:
        return make_upca(data, width_class);
    case 8:
        return make_ean8(data, width_class);
    case 7:
        return make_upce(data, width_class);
    default:
        return std::nullopt;
    }
}

}  // namespace barimg
