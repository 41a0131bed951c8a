// GS1-128: Application Identifiers and their data, checked against the GS1
// Barcode Syntax Dictionary, encoded after FNC1 in Code 128.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symbologies/gs1_linters.hpp"
#include "symbologies/symbol.hpp"

namespace barimg {

// The character sets of AI data (GS1 General Specifications 7.11): N digits,
// X the 82-character set, Y the 39-character set, Z base64url (set 64).
enum class gs1_cset : unsigned char { n, x, y, z };

// One component of an AI's data: "N3,iso3166" or "[X..17]".
struct gs1_component {
    gs1_cset cset = gs1_cset::n;
    unsigned char min_length = 0, max_length = 0;  // max 0: no such component
    bool optional = false;
    std::array<gs1_linter, 3> linters{};           // gs1_linter::none where there are fewer
};

// One entry of the dictionary: an AI, or the AIs from `first` to `last`.
struct gs1_ai_entry {
    std::string_view first, last;  // of equal length
    bool predefined_length;        // the '*' flag: no FNC1 needs to follow
    std::array<gs1_component, 5> components;
    std::string_view req;          // "01,02 8020": each space-separated rule needs one of its
                                   // comma-separated groups, a group all of its '+'-joined AIs
    std::string_view ex;           // "01,310n": no other AI matching one of these may appear
};

// The entry of a complete AI, or null when the dictionary has no such AI.
const gs1_ai_entry* find_gs1_ai(std::string_view ai);

// The components an entry has.
std::span<const gs1_component> gs1_components(const gs1_ai_entry& entry);

// The element string "(01)09501101530003(17)250101" (or "[01]...[17]...")
// as Code 128 symbols: FNC1, then each AI and its data, FNC1 after a field
// of variable length that is not the last. A refusal names the AI and the
// rule it breaks.
struct gs1_parse {
    std::vector<int> symbols;  // bytes and code128_fnc1_symbol
    std::string caption;       // each AI in parentheses with its data, unescaped
    std::string refusal;
};
gs1_parse parse_gs1(std::string_view element_string);

// -GS1: the caption is the element string, AIs in parentheses.
encode_result encode_gs1_128(std::string_view data, bool check, int width_class);

}  // namespace barimg
