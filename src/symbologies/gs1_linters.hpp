// The content checks ("linters") that the GS1 Barcode Syntax Dictionary
// names for the components of an AI's data, each after the rule it cites.
#pragma once

#include <string>
#include <string_view>

namespace barimg {

// GS1 General Specifications 7.11, figure 7.11-1: the 82 characters in the
// order that gives their values for the check character pair.
inline constexpr std::string_view gs1_cset82 =
    "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
static_assert(gs1_cset82.size() == 82);

// Figure 7.11-3: base64url, set 64, without its padding '='.
constexpr bool in_gs1_cset64(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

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

// The length of the digits a linter reads its values from, for the table's
// checks: 0 where it takes any length or character.
constexpr int gs1_linter_digits(gs1_linter linter) {
    switch (linter) {
    case gs1_linter::yymmd0: case gs1_linter::yymmdd: return 6;
    case gs1_linter::yyyymmdd: case gs1_linter::yyyymmd0: return 8;
    case gs1_linter::hh: case gs1_linter::mi: case gs1_linter::ss: case gs1_linter::mediatype: return 2;
    case gs1_linter::hhmi: case gs1_linter::pieceoftotal: return 4;
    case gs1_linter::iso3166: case gs1_linter::iso3166999: case gs1_linter::iso4217: return 3;
    case gs1_linter::iso5218: case gs1_linter::yesno: case gs1_linter::zero: case gs1_linter::winding: return 1;
    case gs1_linter::latitude: case gs1_linter::longitude: return 10;
    default: return 0;
    }
}

// Why the component breaks the linter's rule ("000 is no ISO 3166 country
// code"), or empty. The component already has its type and length.
std::string gs1_lint(gs1_linter linter, std::string_view component);

}  // namespace barimg
