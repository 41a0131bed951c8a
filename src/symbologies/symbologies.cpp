#include "symbologies/symbologies.hpp"

#include "symbologies/code128.hpp"
#include "symbologies/code39.hpp"
#include "symbologies/ean.hpp"
#include "symbologies/gs1.hpp"
#include "symbologies/nw7.hpp"
#include "symbologies/two_of_five.hpp"

namespace barimg {
namespace {

constexpr std::array symbology_table = {
    symbology_info{symbology::ean, "EAN/UPC", encode_ean},
    symbology_info{symbology::nw7, "NW-7", encode_nw7},
    symbology_info{symbology::code39, "Code 39", encode_code39},
    symbology_info{symbology::industrial25, "Industrial 2 of 5", encode_industrial25},
    symbology_info{symbology::itf, "Interleaved 2 of 5", encode_itf},
    symbology_info{symbology::code128a, "Code 128 set A", encode_code128a},
    symbology_info{symbology::code128b, "Code 128 set B", encode_code128b},
    symbology_info{symbology::code128c, "Code 128 set C", encode_code128c},
    symbology_info{symbology::code128_auto, "Code 128", encode_code128_auto},
    symbology_info{symbology::gs1_128, "GS1-128", encode_gs1_128},
};

// Rows are found by their id, never by position; every id has exactly one.
constexpr bool one_row_per_symbology() {
    for (std::size_t i = 0; i < symbology_table.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (symbology_table[i].id == symbology_table[j].id) return false;
    return symbology_table.size() == static_cast<std::size_t>(symbology::gs1_128) + 1;
}
static_assert(one_row_per_symbology());

}  // namespace

const symbology_info& symbology_row(symbology id) {
    for (const symbology_info& row : symbology_table)
        if (row.id == id) return row;
    return symbology_table.front();  // unreachable: every id has a row
}

}  // namespace barimg
