#include "symbologies/gs1_linters.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "symbologies/check_digits.hpp"
#include "symbologies/gs1_tables.hpp"
#include "symbologies/symbol.hpp"

namespace barimg {
namespace {

// Components reach the linters with their type and length checked, so an
// N component is digits; a linter on an X component checks what it needs.

int number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

template <typename Table, typename Value>
bool listed(const Table& table, Value value) {
    return std::binary_search(table.begin(), table.end(), value);
}

// GS1 General Specifications 7.9.1: the modulus-10 check digit of the GS1
// keys, weights 3 and 1 from the right.
std::string lint_csum(std::string_view s) {
    if (s.size() < 2) return std::string(s) + " is too short for a check digit";
    return mod10_check_problem(s);
}


// GS1 General Specifications 7.9.5: the check character pair of the GMN
// (AIs 8013 and 8014). Each character's set-82 value, weighted from the
// right by the primes 2, 3, 5, ..., summed modulo 1021, written as two
// characters of a 32-character set.
std::string lint_csumalpha(std::string_view s) {
    constexpr std::array<int, 23> primes = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                                            41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83};
    constexpr std::string_view check_set = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    if (s.size() < 2) return "a GMN needs its two check characters";
    const std::string_view body = s.substr(0, s.size() - 2);
    if (body.size() > primes.size()) return "a GMN has at most 23 characters before its check characters";
    int sum = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::size_t value = gs1_cset82.find(body[body.size() - 1 - i]);
        if (value == std::string_view::npos) return "the GMN " + std::string(s) + " holds a character outside the GS1 set";
        sum += static_cast<int>(value) * primes[i];
    }
    sum %= 1021;
    const std::string expected{check_set[static_cast<std::size_t>(sum >> 5)], check_set[static_cast<std::size_t>(sum & 31)]};
    if (s.substr(s.size() - 2) == expected) return {};
    return "the check characters of " + std::string(body) + " are " + expected;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A valid calendar date; day 0 only where `day_zero` allows the whole month.
bool valid_date(int year, int month, int day, bool day_zero) {
    constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return false;
    const int last = days[static_cast<std::size_t>(month - 1)] + (month == 2 && leap(year));
    return day <= last && (day >= 1 || day_zero);
}

// GS1 General Specifications 7.12: YY is the year within a century chosen
// by a window around the current year. Until 2050 every window puts 00 to
// 49 in 2000 to 2049, and the years it could put in another century (1951
// to 1999, or 2100 onwards from 2050) have a leap day on the same YY, so
// the century is taken as 2000: a symbol does not depend on today's date.
std::string two_digit_date(std::string_view s, bool day_zero) {
    if (valid_date(2000 + number(s.substr(0, 2)), number(s.substr(2, 2)), number(s.substr(4, 2)), day_zero))
        return {};
    const bool day_00 = s.substr(4, 2) == "00";
    return "the date " + std::string(s) + " is no valid YYMMDD" + (day_00 && !day_zero ? " (day 00 is not allowed here)" : "");
}

// GS1 General Specifications 7.12: YYMMDD, day 00 standing for the month.
std::string lint_yymmd0(std::string_view s) { return two_digit_date(s, true); }
// YYMMDD with a real day.
std::string lint_yymmdd(std::string_view s) { return two_digit_date(s, false); }

std::string four_digit_date(std::string_view s, bool day_zero) {
    if (valid_date(number(s.substr(0, 4)), number(s.substr(4, 2)), number(s.substr(6, 2)), day_zero)) return {};
    const bool day_00 = s.substr(6, 2) == "00";
    return "the date " + std::string(s) + " is no valid YYYYMMDD" + (day_00 && !day_zero ? " (day 00 is not allowed here)" : "");
}

// YYYYMMDD (AI 7250, date of birth), Gregorian leap years.
std::string lint_yyyymmdd(std::string_view s) { return four_digit_date(s, false); }
// YYYYMMDD with day 00 for the month as a whole.
std::string lint_yyyymmd0(std::string_view s) { return four_digit_date(s, true); }

// Hours 00 to 23, minutes and seconds 00 to 59 (GS1 General Specifications 3.8).
std::string lint_hh(std::string_view s) {
    return number(s) <= 23 ? std::string() : "the hour " + std::string(s) + " is not 00 to 23";
}
std::string lint_mi(std::string_view s) {
    return number(s) <= 59 ? std::string() : "the minute " + std::string(s) + " is not 00 to 59";
}
std::string lint_ss(std::string_view s) {
    return number(s) <= 59 ? std::string() : "the second " + std::string(s) + " is not 00 to 59";
}
std::string lint_hhmi(std::string_view s) {
    if (number(s.substr(0, 2)) <= 23 && number(s.substr(2, 2)) <= 59) return {};
    return "the time " + std::string(s) + " is no valid HHMM";
}

// ISO 3166-1 numeric country codes (AIs 421 to 426).
std::string lint_iso3166(std::string_view s) {
    if (listed(iso3166_numeric, static_cast<std::uint16_t>(number(s)))) return {};
    return std::string(s) + " is no ISO 3166 country code";
}

// ISO 3166-1 numeric, or 999 for a processor whose country is not stated
// (AIs 7030 to 7039).
std::string lint_iso3166999(std::string_view s) {
    if (s == "999" || listed(iso3166_numeric, static_cast<std::uint16_t>(number(s)))) return {};
    return std::string(s) + " is no ISO 3166 country code, nor 999";
}

// ISO 3166-1 alpha-2 country codes (AIs 4307, 4317).
std::string lint_iso3166alpha2(std::string_view s) {
    if (listed(iso3166_alpha2, s)) return {};
    return std::string(s) + " is no ISO 3166 alpha-2 country code";
}

// ISO 4217 numeric currency codes (AIs 391n, 393n).
std::string lint_iso4217(std::string_view s) {
    if (listed(iso4217_numeric, static_cast<std::uint16_t>(number(s)))) return {};
    return std::string(s) + " is no ISO 4217 currency code";
}

// ISO/IEC 5218 sex codes: 0 not known, 1 male, 2 female, 9 not applicable.
std::string lint_iso5218(std::string_view s) {
    if (s == "0" || s == "1" || s == "2" || s == "9") return {};
    return std::string(s) + " is no ISO/IEC 5218 code (0, 1, 2 or 9)";
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// ISO 13616: two letters of the country (ISO 3166-1 alpha-2, and XK, the
// code the IBAN registry gives Kosovo), two check digits, then at most 30
// digits and capital letters; moved to the end with the letters as 10 to
// 35, the whole is 1 modulo 97.
std::string lint_iban(std::string_view s) {
    if (s.size() < 5) return std::string(s) + " is too short for an IBAN";
    const std::string_view country = s.substr(0, 2);
    if (!listed(iso3166_alpha2, country) && country != "XK")
        return "the IBAN " + std::string(s) + " does not begin with a country code";
    if (!is_digit(s[2]) || !is_digit(s[3])) return "the IBAN " + std::string(s) + " has no check digits after its country";
    for (char c : s)
        if (!is_digit(c) && !is_upper(c)) return "the IBAN " + std::string(s) + " holds more than digits and capitals";
    int remainder = 0;
    const std::string rotated = std::string(s.substr(4)) + std::string(s.substr(0, 4));
    for (char c : rotated) {
        if (is_digit(c))
            remainder = (remainder * 10 + (c - '0')) % 97;
        else
            remainder = (remainder * 100 + (c - 'A' + 10)) % 97;
    }
    return remainder == 1 ? std::string() : "the check digits of the IBAN " + std::string(s) + " are wrong";
}

bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// RFC 3986 percent-encoding (the name and address AIs 43nn, 72nn): every
// '%' starts two hexadecimal digits.
std::string lint_pcenc(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '%' && (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])))
            return "'%' at character " + std::to_string(i + 1) + " does not begin two hexadecimal digits";
    return {};
}

// AI 4309: latitude + 90 in 10^-7 degrees, 0 to 1800000000; longitude +
// 180, 0 to 3600000000.
std::string lint_latitude(std::string_view s) {
    return s <= "1800000000" ? std::string() : "the latitude " + std::string(s) + " exceeds 1800000000";
}
std::string lint_longitude(std::string_view s) {
    return s <= "3600000000" ? std::string() : "the longitude " + std::string(s) + " exceeds 3600000000";
}

// 0 no, 1 yes (AIs 4321 to 4323).
std::string lint_yesno(std::string_view s) {
    return s == "0" || s == "1" ? std::string() : std::string(s) + " is neither 0 (no) nor 1 (yes)";
}

// A zero digit (the first digit of the GRAI, AI 8003).
std::string lint_zero(std::string_view s) {
    return s == "0" ? std::string() : "the digit " + std::string(s) + " must be 0";
}

// Not all zeros (the roll dimensions of AI 8001).
std::string lint_nonzero(std::string_view s) {
    return s.find_first_not_of('0') != std::string_view::npos ? std::string() : std::string(s) + " must not be zero";
}

// No leading zero unless the value is 0 itself (the CPID serial, AI 8011).
std::string lint_nozeroprefix(std::string_view s) {
    return s.size() > 1 && s[0] == '0' ? "the serial " + std::string(s) + " must not begin with 0" : std::string();
}

// At least one character that is no digit (the MUDI, AI 8014).
std::string lint_hasnondigit(std::string_view s) {
    return all_digits(s) ? std::string(s) + " must hold a character that is no digit" : std::string();
}

// The minus sign of a temperature below zero (AIs 4330 to 4333).
std::string lint_hyphen(std::string_view s) {
    return s == "-" ? std::string() : "'" + std::string(s) + "' must be '-', the sign of a temperature below zero";
}

// NNMM: piece NN of MM, 1 <= NN <= MM (AIs 8006, 8026).
std::string lint_pieceoftotal(std::string_view s) {
    const std::size_t half = s.size() / 2;
    const int piece = number(s.substr(0, half)), total = number(s.substr(half));
    if (piece >= 1 && total >= 1 && piece <= total) return {};
    return std::string(s) + " is no piece of a total (piece 1 to the total, total 1 or more)";
}

bool positive_number(std::string_view s) { return !s.empty() && all_digits(s) && s[0] != '0'; }

// "N/M": position N in a sequence of M, 1 <= N <= M (AI 7258).
std::string lint_posinseqslash(std::string_view s) {
    const std::size_t slash = s.find('/');
    const std::string refusal = std::string(s) + " is no position in a sequence, as 1/3";
    if (slash == std::string_view::npos) return refusal;
    const std::string_view position = s.substr(0, slash), count = s.substr(slash + 1);
    if (!positive_number(position) || !positive_number(count) || position.size() > 9 || count.size() > 9)
        return refusal;
    return number(position) <= number(count) ? std::string() : refusal;
}

// The winding direction of AI 8001: 0 face out, 1 face in, 9 undefined.
std::string lint_winding(std::string_view s) {
    return s == "0" || s == "1" || s == "9" ? std::string() : "the winding " + std::string(s) + " is not 0, 1 or 9";
}

// The importer index of AI 7040: a digit, a letter, '-' or '_'.
std::string lint_importeridx(std::string_view s) {
    if (s.size() == 1 && in_gs1_cset64(s[0])) return {};
    return "the importer index '" + std::string(s) + "' is no digit, letter, '-' or '_'";
}

// AIDC media types of AI 7241: 01 to 10 are assigned, 80 to 99 are for
// company internal use.
std::string lint_mediatype(std::string_view s) {
    const int n = number(s);
    if ((n >= 1 && n <= 10) || (n >= 80 && n <= 99)) return {};
    return std::string(s) + " is no AIDC media type (01 to 10, 80 to 99)";
}

// UN/ECE Recommendation 21 package type codes (AI 7041).
std::string lint_packagetype(std::string_view s) {
    if (listed(gs1_package_types, s)) return {};
    return std::string(s) + " is no UN/ECE Recommendation 21 package type";
}

// A GS1 Company Prefix is at least four digits (GS1 General Specifications
// 1.4.3); the key holds one from character 1 (gcppos1) or 2 (gcppos2).
std::string gcp_at(std::string_view s, std::size_t from) {
    constexpr std::size_t shortest_gcp = 4;
    if (s.size() >= from + shortest_gcp && all_digits(s.substr(from, shortest_gcp))) return {};
    return std::string(s) + " has no GS1 Company Prefix (four digits or more) from character " + std::to_string(from + 1);
}
std::string lint_gcppos1(std::string_view s) { return gcp_at(s, 0); }
std::string lint_gcppos2(std::string_view s) { return gcp_at(s, 1); }

// Reads the fields of a North American coupon code from left to right.
struct coupon_reader {
    std::string_view data;
    std::size_t at = 0;
    std::string refusal;

    bool failed() const { return !refusal.empty(); }
    bool done() const { return at >= data.size(); }
    // The next `length` digits, or a refusal naming the field.
    std::optional<std::string_view> take(std::size_t length, std::string_view field) {
        if (failed()) return std::nullopt;
        if (at + length > data.size() || !all_digits(data.substr(at, length))) {
            refusal = "the coupon's " + std::string(field) + " at character " + std::to_string(at + 1) +
                      " must be " + std::to_string(length) + (length == 1 ? " digit" : " digits");
            return std::nullopt;
        }
        const std::string_view field_digits = data.substr(at, length);
        at += length;
        return field_digits;
    }
    // A one-digit field whose value must be among `allowed`.
    std::optional<int> digit(std::string_view field, std::string_view allowed) {
        const std::size_t where = at;
        const std::optional<std::string_view> d = take(1, field);
        if (!d) return std::nullopt;
        if (allowed.find((*d)[0]) == std::string_view::npos) {
            refusal = "the coupon's " + std::string(field) + " at character " + std::to_string(where + 1) +
                      " is " + std::string(*d) + ", not one of " + std::string(allowed);
            return std::nullopt;
        }
        return (*d)[0] - '0';
    }
    // A variable length indicator in `allowed`, then its field of
    // `base + indicator` digits.
    void vli_field(std::string_view field, std::string_view allowed, int base) {
        const std::optional<int> vli = digit(std::string(field) + "'s length digit", allowed);
        if (vli) take(static_cast<std::size_t>(base + *vli), field);
    }
    void date(std::string_view field) {
        const std::size_t where = at;
        const std::optional<std::string_view> d = take(6, field);
        if (!d) return;
        if (std::string problem = lint_yymmd0(*d); !problem.empty())
            refusal = "the coupon's " + std::string(field) + " at character " + std::to_string(where + 1) + ": " + problem;
    }
    // A purchase requirement: its length digit 1 to 5, the requirement,
    // the requirement code and the family code.
    void purchase(std::string_view which, std::string_view codes) {
        vli_field(std::string(which) + " purchase requirement", "12345", 0);
        digit(std::string(which) + " purchase requirement code", codes);
        take(3, std::string(which) + " purchase family code");
    }
    // Another purchase's company prefix: length digit 0 to 6, or 9 for the
    // primary one, which then is not repeated.
    void other_prefix(std::string_view which) {
        const std::optional<int> vli = digit(std::string(which) + " purchase company prefix's length digit", "0123456789");
        if (!vli || *vli == 9) return;
        if (*vli > 6) {
            refusal = "the coupon's " + std::string(which) + " purchase company prefix's length digit at character " +
                      std::to_string(at) + " is " + std::to_string(*vli) + ", not one of 0123456 or 9";
            return;
        }
        take(static_cast<std::size_t>(6 + *vli), std::string(which) + " purchase company prefix");
    }
};

// AI 8110, the North American coupon code of the GS1 US Coupon Application
// Guideline: company prefix (length digit 0 to 6, 6 to 12 digits), offer
// code (6), save value (length digit 1 to 5), primary purchase (length
// digit 1 to 5, requirement, code, family code of 3), then optional data
// fields, each after its digit: 1 second purchase, 2 third purchase, 3
// expiration date, 4 start date, 5 serial number, 6 retailer, 9 other
// offer details. Not settled, so not refused: the values of the primary
// purchase requirement code, the order and repetition of the optional
// fields, and an expiration date before the start date.
std::string lint_couponcode(std::string_view s) {
    coupon_reader r{s, 0, {}};
    r.vli_field("company prefix", "0123456", 6);
    r.take(6, "offer code");
    r.vli_field("save value", "12345", 0);
    r.purchase("primary", "0123456789");
    while (!r.failed() && !r.done()) {
        const std::optional<int> field = r.digit("data field", "1234569");
        if (!field) break;
        switch (*field) {
        case 1:
            r.digit("additional purchase rules code", "0123");
            r.purchase("second", "012349");
            r.other_prefix("second");
            break;
        case 2:
            r.purchase("third", "012349");
            r.other_prefix("third");
            break;
        case 3: r.date("expiration date"); break;
        case 4: r.date("start date"); break;
        case 5: r.vli_field("serial number", "0123456789", 6); break;
        case 6: r.vli_field("retailer", "1234567", 6); break;
        default:
            r.digit("save value code", "01256");
            r.digit("save value applies to item", "012");
            r.take(1, "store coupon flag");
            r.digit("don't multiply flag", "01");
            break;
        }
    }
    return r.refusal;
}

// AI 8112, the coupon of a paperless positive offer file (GS1 US): format
// 0 or 1, funder (length digit 0 to 6, 6 to 12 digits), offer code (6),
// serial number (length digit 0 to 9, 6 to 15 digits), and nothing more.
std::string lint_couponposoffer(std::string_view s) {
    coupon_reader r{s, 0, {}};
    r.digit("format", "01");
    r.vli_field("funder", "0123456", 6);
    r.take(6, "offer code");
    r.vli_field("serial number", "0123456789", 6);
    if (!r.failed() && !r.done())
        return "the coupon holds more after its serial number, from character " + std::to_string(r.at + 1);
    return r.refusal;
}

}  // namespace

std::string gs1_lint(gs1_linter linter, std::string_view component) {
    switch (linter) {
    case gs1_linter::none: return {};
    case gs1_linter::csum: return lint_csum(component);
    case gs1_linter::csumalpha: return lint_csumalpha(component);
    case gs1_linter::yymmd0: return lint_yymmd0(component);
    case gs1_linter::yymmdd: return lint_yymmdd(component);
    case gs1_linter::yyyymmdd: return lint_yyyymmdd(component);
    case gs1_linter::yyyymmd0: return lint_yyyymmd0(component);
    case gs1_linter::hh: return lint_hh(component);
    case gs1_linter::hhmi: return lint_hhmi(component);
    case gs1_linter::mi: return lint_mi(component);
    case gs1_linter::ss: return lint_ss(component);
    case gs1_linter::iso3166: return lint_iso3166(component);
    case gs1_linter::iso3166999: return lint_iso3166999(component);
    case gs1_linter::iso3166alpha2: return lint_iso3166alpha2(component);
    case gs1_linter::iso4217: return lint_iso4217(component);
    case gs1_linter::iso5218: return lint_iso5218(component);
    case gs1_linter::iban: return lint_iban(component);
    case gs1_linter::pcenc: return lint_pcenc(component);
    case gs1_linter::latitude: return lint_latitude(component);
    case gs1_linter::longitude: return lint_longitude(component);
    case gs1_linter::yesno: return lint_yesno(component);
    case gs1_linter::zero: return lint_zero(component);
    case gs1_linter::nonzero: return lint_nonzero(component);
    case gs1_linter::nozeroprefix: return lint_nozeroprefix(component);
    case gs1_linter::hasnondigit: return lint_hasnondigit(component);
    case gs1_linter::hyphen: return lint_hyphen(component);
    case gs1_linter::pieceoftotal: return lint_pieceoftotal(component);
    case gs1_linter::posinseqslash: return lint_posinseqslash(component);
    case gs1_linter::winding: return lint_winding(component);
    case gs1_linter::importeridx: return lint_importeridx(component);
    case gs1_linter::mediatype: return lint_mediatype(component);
    case gs1_linter::packagetype: return lint_packagetype(component);
    case gs1_linter::gcppos1: return lint_gcppos1(component);
    case gs1_linter::gcppos2: return lint_gcppos2(component);
    case gs1_linter::couponcode: return lint_couponcode(component);
    case gs1_linter::couponposoffer: return lint_couponposoffer(component);
    }
    return {};
}

}  // namespace barimg
