/*
 * Maps a symbology id to the encoder that draws it. Callers fetch a row with symbology_row and
 * call its encode pointer, so the encoders share one signature even where they ignore `check`. The
 * table is constant, and its completeness is checked when the program is built.
 */
#include "symbologies/symbologies.hpp"

#include "symbologies/code128.hpp"
#include "symbologies/elements.hpp"
#include "symbologies/code11.hpp"
#include "symbologies/code39.hpp"
#include "symbologies/code39_full_ascii.hpp"
#include "symbologies/code93.hpp"
#include "symbologies/ean.hpp"
#include "symbologies/gs1.hpp"
#include "symbologies/msi.hpp"
#include "symbologies/nw7.hpp"
#include "symbologies/pharmacode.hpp"
#include "symbologies/two_of_five.hpp"

namespace barimg {
namespace {

// The assertion below takes itf14 as the last id and the ids as counting up from 0: itf14 is 21,
// so 22 rows with distinct ids are required. An id added after it needs its own row here, and its
// name in place of itf14 in that assertion.
constexpr std::array symbology_table = {
    symbology_info{symbology::ean, encode_ean},
    symbology_info{symbology::nw7, encode_nw7},
    symbology_info{symbology::code39, encode_code39},
    symbology_info{symbology::industrial25, encode_industrial25},
    symbology_info{symbology::itf, encode_itf},
    symbology_info{symbology::code128a, encode_code128a},
    symbology_info{symbology::code128b, encode_code128b},
    symbology_info{symbology::code128c, encode_code128c},
    symbology_info{symbology::code128_auto, encode_code128_auto},
    symbology_info{symbology::gs1_128, encode_gs1_128},
    symbology_info{symbology::code93, encode_code93},
    symbology_info{symbology::code39_full_ascii, encode_code39_full_ascii},
    symbology_info{symbology::msi, encode_msi},
    symbology_info{symbology::msi10, encode_msi10},
    symbology_info{symbology::msi1010, encode_msi1010},
    symbology_info{symbology::msi11, encode_msi11},
    symbology_info{symbology::msi1110, encode_msi1110},
    symbology_info{symbology::code11, encode_code11},
    symbology_info{symbology::pharmacode, encode_pharmacode},
    symbology_info{symbology::isbn, encode_isbn},
    symbology_info{symbology::issn, encode_issn},
    symbology_info{symbology::itf14, encode_itf14},
};

// Rows are found by their id, never by position; every id has exactly one.
static_assert(all_distinct(symbology_table, [](const symbology_info& row) { return row.id; }) &&
              symbology_table.size() == static_cast<std::size_t>(symbology::itf14) + 1);

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run.
const symbology_info& symbology_row(symbology id) {
    for (const symbology_info& row : symbology_table)
        if (row.id == id) return row;
    return symbology_table.front();  // unreachable: every id has a row
}

}  // namespace barimg
