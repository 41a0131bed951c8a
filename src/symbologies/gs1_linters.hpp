// The content checks ("linters") that the GS1 Barcode Syntax Dictionary
// names for the components of an AI's data, each after the rule it cites.
#pragma once

#include <string>
#include <string_view>

namespace barimg {

// Named as in the dictionary, so that its generated table reads the same.
enum class gs1_linter : unsigned char {
    none,
    csum, csumalpha,
    yymmd0, yymmdd, yyyymmdd, yyyymmd0, hh, hhmi, mi, ss,
    iso3166, iso3166999, iso3166alpha2, iso4217, iso5218,
    iban, pcenc, latitude, longitude,
    yesno, zero, nonzero, nozeroprefix, hasnondigit, hyphen,
    pieceoftotal, posinseqslash, winding, importeridx, mediatype, packagetype,
    gcppos1, gcppos2,
    couponcode, couponposoffer,
};

// Why the component breaks the linter's rule ("000 is no ISO 3166 country
// code"), or empty. The component already has its type and length.
std::string gs1_lint(gs1_linter linter, std::string_view component);

}  // namespace barimg
