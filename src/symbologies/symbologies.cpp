#include "symbologies/symbologies.hpp"

#include <array>

#include "symbologies/check_digits.hpp"
#include "symbologies/code128.hpp"
#include "symbologies/code39.hpp"
#include "symbologies/ean.hpp"
#include "symbologies/nw7.hpp"
#include "symbologies/two_of_five.hpp"

namespace barimg {
namespace {

// Set C data as given is digit pairs; only an appended check pair may begin with ':'.
bool given_digits(std::string_view given) { return all_digits(given); }

// Indexed by symbology number - 1, in the order of the driver's numbers 1 to 8.
constexpr std::array<symbology_info, 8> symbologies = {{
    {make_ean_family, true, "EAN/UPC data must be 7, 8, 12 or 13 digits",
     "EAN/UPC data must be decimal digits; a 7-digit UPC-E begins with 0 or 1"},
    {make_nw7, false, "NW-7 data must be 1 to 31 characters",
     "NW-7 data may hold only 0-9 - $ : / . + \\ and the start/stop letters a-d"},
    {make_code39, false, "Code 39 data must be 1 to 31 characters", "Code 39 data was refused"},
    {make_industrial25, false, "Industrial 2 of 5 data must be 1 to 31 digits",
     "Industrial 2 of 5 data must be decimal digits"},
    {make_itf, false, "Interleaved 2 of 5 data must be 1 to 31 digits",
     "Interleaved 2 of 5 data must be decimal digits"},
    {make_code128a, false, "Code 128 data must be 1 to 31 characters",
     "Code 128 set A data must be bytes 32 to 134"},
    {make_code128b, false, "Code 128 data must be 1 to 31 characters",
     "Code 128 set B data must be bytes 32 to 134"},
    {make_code128c, false, "Code 128 data must be 1 to 31 characters",
     "Code 128 set C data must be an even number of digits", given_digits},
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
        append_code39_check(data);
        break;
    case check_kind::code128a:
        append_code128_check('A', data);
        break;
    case check_kind::code128b:
        append_code128_check('B', data);
        break;
    case check_kind::code128c:
        append_code128c_check(data);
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
