#include "symbologies/gs1.hpp"

#include <array>

#include "symbologies/check_digits.hpp"
#include "symbologies/code128.hpp"

namespace barimg {
namespace {

constexpr gs1_charset N = gs1_charset::numeric, X = gs1_charset::cset82;

// GS1 General Specifications, 3.2 "GS1 Application Identifiers in numerical
// order": format (N fixed, N..max, X..max, N3+X..max), check digit, date.
constexpr std::array gs1_ai_table = {
    gs1_ai_row{"00", "00", 2, 18, 18, N, 18, true},          // SSCC
    gs1_ai_row{"01", "01", 2, 14, 14, N, 14, true},          // GTIN
    gs1_ai_row{"02", "02", 2, 14, 14, N, 14, true},          // GTIN of contained trade items
    gs1_ai_row{"10", "10", 2, 1, 20, X},                     // batch or lot number
    gs1_ai_row{"11", "13", 2, 6, 6, N, 6, false, true},      // production, due, packaging date
    gs1_ai_row{"15", "17", 2, 6, 6, N, 6, false, true},      // best before, sell by, expiration date
    gs1_ai_row{"20", "20", 2, 2, 2, N, 2},                   // internal product variant
    gs1_ai_row{"21", "22", 2, 1, 20, X},                     // serial number, consumer product variant
    gs1_ai_row{"235", "235", 3, 1, 28, X},                   // third-party controlled serialised extension
    gs1_ai_row{"240", "241", 3, 1, 30, X},                   // additional product id, customer part number
    gs1_ai_row{"242", "242", 3, 1, 6, N, 6},                 // made-to-order variation number
    gs1_ai_row{"243", "243", 3, 1, 20, X},                   // packaging component number
    gs1_ai_row{"250", "251", 3, 1, 30, X},                   // secondary serial number, reference to source
    gs1_ai_row{"253", "253", 3, 13, 30, X, 13, true},        // GDTI: GS1 key, then serial
    gs1_ai_row{"254", "254", 3, 1, 20, X},                   // GLN extension component
    gs1_ai_row{"255", "255", 3, 13, 25, N, 13, true},        // GCN: GS1 key, then serial
    gs1_ai_row{"30", "30", 2, 1, 8, N, 8},                   // variable count of items
    gs1_ai_row{"310", "316", 4, 6, 6, N, 6, false, false, '5'},  // net weight, length, width, depth, area, volume
    gs1_ai_row{"320", "329", 4, 6, 6, N, 6, false, false, '5'},  // the same in imperial units
    gs1_ai_row{"330", "337", 4, 6, 6, N, 6, false, false, '5'},  // logistic measures
    gs1_ai_row{"340", "349", 4, 6, 6, N, 6, false, false, '5'},  // logistic measures, imperial
    gs1_ai_row{"350", "357", 4, 6, 6, N, 6, false, false, '5'},  // area and volume, imperial
    gs1_ai_row{"360", "369", 4, 6, 6, N, 6, false, false, '5'},  // volume, imperial
    gs1_ai_row{"37", "37", 2, 1, 8, N, 8},                   // count of trade items
    gs1_ai_row{"390", "390", 4, 1, 15, N, 15},               // amount payable, local currency
    gs1_ai_row{"391", "391", 4, 4, 18, N, 18},               // amount payable with ISO currency code
    gs1_ai_row{"392", "392", 4, 1, 15, N, 15},               // amount payable, single monetary area
    gs1_ai_row{"393", "393", 4, 4, 18, N, 18},               // amount payable with ISO currency code
    gs1_ai_row{"400", "401", 3, 1, 30, X},                   // customer's order number, GINC
    gs1_ai_row{"402", "402", 3, 17, 17, N, 17, true},        // GSIN
    gs1_ai_row{"403", "403", 3, 1, 30, X},                   // routing code
    gs1_ai_row{"410", "417", 3, 13, 13, N, 13, true},        // ship to, bill to, ... party GLN
    gs1_ai_row{"420", "420", 3, 1, 20, X},                   // ship to postal code
    gs1_ai_row{"421", "421", 3, 4, 12, X, 3},                // ship to postal code with ISO country code
    gs1_ai_row{"422", "422", 3, 3, 3, N, 3},                 // country of origin
    gs1_ai_row{"423", "423", 3, 3, 15, N, 15},               // countries of initial processing
    gs1_ai_row{"424", "424", 3, 3, 3, N, 3},                 // country of processing
    gs1_ai_row{"425", "425", 3, 3, 15, N, 15},               // countries of disassembly
    gs1_ai_row{"426", "426", 3, 3, 3, N, 3},                 // country covering the full process chain
    gs1_ai_row{"8017", "8018", 4, 18, 18, N, 18, true},      // GSRN of a provider, of a recipient
    gs1_ai_row{"8020", "8020", 4, 1, 25, X},                 // payment slip reference number
    gs1_ai_row{"90", "90", 2, 1, 30, X},                     // mutually agreed between trading partners
    gs1_ai_row{"91", "99", 2, 1, 90, X},                     // company internal information
};

constexpr bool rows_are_well_formed() {
    for (const gs1_ai_row& row : gs1_ai_table) {
        if (row.first.size() != row.last.size() || row.first > row.last) return false;
        if (row.ai_digits < static_cast<int>(row.first.size()) || row.ai_digits > 4) return false;
        if (row.min_length < 1 || row.min_length > row.max_length) return false;
        if (row.numeric_prefix > row.max_length || (row.check_digit && row.numeric_prefix < 2)) return false;
    }
    return true;
}
static_assert(rows_are_well_formed());

// AIs whose length is predefined by their first two digits: no FNC1 follows
// them even when another field does (the GS1 General Specifications' table
// of element strings with predefined length).
constexpr std::array<std::string_view, 22> predefined_length = {
    "00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
    "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41",
};

// The GS1 AI encodable character set 82 of the GS1 General Specifications.
bool in_cset82(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    for (char s : std::string_view("!\"%&'()*+,-./:;<=>?_"))
        if (c == s) return true;
    return false;
}

bool valid_date(std::string_view yymmdd) {
    const int year = (yymmdd[0] - '0') * 10 + (yymmdd[1] - '0');
    const int month = (yymmdd[2] - '0') * 10 + (yymmdd[3] - '0');
    const int day = (yymmdd[4] - '0') * 10 + (yymmdd[5] - '0');
    if (month < 1 || month > 12) return false;
    constexpr std::array<int, 12> days = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && day == 29 && year % 4 != 0) return false;
    // Day 00 stands for the month as a whole.
    return day <= days[static_cast<std::size_t>(month - 1)];
}

// Why the data does not suit the AI, or empty.
std::string data_problem(const gs1_ai_row& row, std::string_view data) {
    const auto length = static_cast<int>(data.size());
    if (length < row.min_length || length > row.max_length) {
        if (row.min_length == row.max_length) return "the data must be " + std::to_string(row.min_length) + " characters";
        return "the data must be " + std::to_string(row.min_length) + " to " + std::to_string(row.max_length) +
               " characters";
    }
    const std::size_t prefix = std::min<std::size_t>(static_cast<std::size_t>(row.numeric_prefix), data.size());
    if (!all_digits(data.substr(0, prefix))) return "the data must be digits";
    for (char c : data.substr(prefix))
        if ((row.charset == N && !is_digit(c)) || !in_cset82(c))
            return row.charset == N ? "the data must be digits"
                                    : std::string("the character '") + c + "' is not in the GS1 character set";
    if (row.check_digit) {
        const std::string_view key = data.substr(0, prefix - 1);
        const int expected = mod10_check_value(key, 3);
        if (data[prefix - 1] - '0' != expected)
            return "the check digit of " + std::string(key) + " is " + std::to_string(expected);
    }
    if (row.date && !valid_date(data)) return "the date " + std::string(data) + " is no valid YYMMDD";
    return {};
}

}  // namespace

const gs1_ai_row* find_gs1_ai(std::string_view ai) {
    if (!all_digits(ai)) return nullptr;
    for (const gs1_ai_row& row : gs1_ai_table) {
        if (static_cast<int>(ai.size()) != row.ai_digits) continue;
        const std::string_view lead = ai.substr(0, row.first.size());
        if (lead < row.first || lead > row.last) continue;
        if (ai.back() > row.last_digit_max && static_cast<int>(row.first.size()) < row.ai_digits) continue;
        return &row;
    }
    return nullptr;
}

std::vector<std::string> known_gs1_ais() {
    std::vector<std::string> ais;
    for (const gs1_ai_row& row : gs1_ai_table) {
        std::string name(row.first);
        if (row.first != row.last) name.append("-").append(row.last);
        if (static_cast<int>(row.first.size()) < row.ai_digits) name += "n";
        ais.push_back(name);
    }
    return ais;
}

gs1_parse parse_gs1(std::string_view element_string) {
    gs1_parse out;
    out.symbols.push_back(code128_fnc1_symbol);
    std::size_t data_characters = 0;
    std::size_t at = 0;
    bool needs_separator = false;
    if (element_string.empty()) return {{}, "GS1-128 data must be AIs in parentheses, each with its data"};
    while (at < element_string.size()) {
        if (element_string[at] != '(')
            return {{}, "GS1-128 data must be AIs in parentheses, each with its data, as (01)09501101530003"};
        const std::size_t close = element_string.find(')', at);
        if (close == std::string_view::npos) return {{}, "GS1-128 data: an AI's parenthesis is not closed"};
        const std::string_view ai = element_string.substr(at + 1, close - at - 1);
        std::size_t end = element_string.find('(', close);
        if (end == std::string_view::npos) end = element_string.size();
        const std::string_view data = element_string.substr(close + 1, end - close - 1);
        const gs1_ai_row* row = find_gs1_ai(ai);
        if (!row) return {{}, "AI (" + std::string(ai) + "): no such Application Identifier is known"};
        if (std::string problem = data_problem(*row, data); !problem.empty())
            return {{}, "AI (" + std::string(ai) + "): " + problem};
        if (needs_separator) out.symbols.push_back(code128_fnc1_symbol);
        for (char c : ai) out.symbols.push_back(static_cast<unsigned char>(c));
        for (char c : data) out.symbols.push_back(static_cast<unsigned char>(c));
        data_characters += ai.size() + data.size();
        bool predefined = false;
        for (std::string_view p : predefined_length) predefined = predefined || ai.substr(0, 2) == p;
        needs_separator = !predefined;
        at = end;
    }
    // The GS1 General Specifications allow a GS1-128 symbol 48 data characters.
    if (data_characters > 48)
        return {{}, "GS1-128 data must be at most 48 characters, AIs included; this has " +
                        std::to_string(data_characters)};
    return out;
}

encode_result encode_gs1_128(std::string_view data, bool, int width_class) {
    gs1_parse parsed = parse_gs1(data);
    if (!parsed.refusal.empty()) return refused(std::move(parsed.refusal));
    const std::optional<std::vector<int>> values = code128_auto_values(parsed.symbols);
    if (!values) return refused("GS1-128 data could not be encoded");
    return code128_drawn(build_code128_auto(*values), std::string(data), width_class);
}

}  // namespace barimg
