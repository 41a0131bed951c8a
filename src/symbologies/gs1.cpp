/*
 * Turns an element string such as "(01)09501101530003" into a Code 128 symbol, or into a message
 * that says why it cannot. The string is first split into AIs with their data; each AI is then
 * looked up in the dictionary table and its data checked component by component, and the rules
 * between AIs are applied once the lookups have all succeeded. What passes becomes a list of
 * symbols and a caption, which the Code 128 code encodes and draws. Problems travel as strings,
 * empty meaning none, and the first one found ends the work. The table is checked at compile time,
 * and the run-time code relies on the rules checked there.
 */
#include "symbologies/gs1.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "symbologies/code128.hpp"
#include "symbologies/gs1_tables.hpp"

namespace barimg {
namespace {

// Serves both the compile-time check of the table and the lookup of user input, so the two agree
// on what an AI looks like: two to four digits.
constexpr bool is_ai_digits(std::string_view s) {
    if (s.size() < 2 || s.size() > 4) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The dictionary's own rules for an entry: only the last component may
// vary in length, no mandatory component follows an optional one, and a
// predefined length is one length.
constexpr bool entry_is_well_formed(const gs1_ai_entry& e) {
    // With equal lengths and digits only, comparing the strings gives the same order as comparing
    // the numbers, which the range search in find_gs1_ai relies on.
    if (!is_ai_digits(e.first) || e.first.size() != e.last.size() || e.first > e.last) return false;
    // The first component with a maximum length of 0 ends the list. The loop below refuses an
    // entry with a used component after that gap, which gs1_components would silently drop.
    std::size_t used = 0;
    while (used < e.components.size() && e.components[used].max_length > 0) ++used;
    if (used == 0) return false;
    for (std::size_t i = 0; i < e.components.size(); ++i) {
        const gs1_component& c = e.components[i];
        if (i >= used) {
            if (c.max_length != 0) return false;
            continue;
        }
        if (c.min_length < 1 || c.min_length > c.max_length) return false;
        // data_problem gives a component of varying length all the data that is left, so such a
        // component followed by another would swallow its successor's part.
        if (c.min_length != c.max_length && (i + 1 != used || e.predefined_length)) return false;
        if (i > 0 && e.components[i - 1].optional && !c.optional) return false;
        if (i == 0 && c.optional) return false;
        // Linters fill their slots from the front: after the first none, a real linter is refused.
        bool ended = false;
        for (gs1_linter l : c.linters) {
            if (ended && l != gs1_linter::none) return false;
            ended = ended || l == gs1_linter::none;
            // A linter that reads numbers gets digits of the length it reads.
            const int digits = gs1_linter_digits(l);
            if (digits != 0 && (c.cset != gs1_cset::n || c.min_length != digits || c.max_length != digits))
                return false;
        }
    }
    return true;
}

constexpr bool table_is_well_formed() {
    for (std::size_t i = 0; i < gs1_ai_table.size(); ++i) {
        if (!entry_is_well_formed(gs1_ai_table[i])) return false;
        // The first AIs must rise strictly in string order, as "01", "02", "10", "100", so no two
        // entries begin with the same AI.
        if (i > 0 && !(gs1_ai_table[i - 1].first < gs1_ai_table[i].first)) return false;
    }
    return true;
}
// A malformed table stops the build here, so the functions below do not test for one.
static_assert(table_is_well_formed());
// The lookups of the linters search these lists.
static_assert(std::ranges::is_sorted(iso3166_numeric) && std::ranges::is_sorted(iso3166_alpha2) &&
              std::ranges::is_sorted(iso4217_numeric) && std::ranges::is_sorted(gs1_package_types));

// GS1 General Specifications 7.11: the 82-character set (figure 7.11-1),
// the 39-character set (figure 7.11-2) and base64url, set 64 (figure
// 7.11-3), whose '=' only pads the end.
bool in_cset82(char c) { return c != '\0' && gs1_cset82.find(c) != std::string_view::npos; }
bool in_cset39(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || c == '#' || c == '-' || c == '/'; }
bool in_cset64(char c) { return in_gs1_cset64(c); }

// Takes an offset from 0 and words it from 1, leaving the sentence open for the caller to finish:
// from 2 with length 6 gives "characters 3 to 8 must be".
std::string positions(std::size_t from, std::size_t length) {
    if (length == 1) return "character " + std::to_string(from + 1) + " must be";
    return "characters " + std::to_string(from + 1) + " to " + std::to_string(from + length) + " must be";
}

// Why the part of the data at `from` is not of the component's type, or empty.
std::string type_problem(gs1_cset cset, std::string_view part, std::size_t from, bool whole) {
    if (cset == gs1_cset::n) {
        if (all_digits(part)) return {};
        // When the component is the whole data, a position would tell the user nothing, so the
        // message leaves it out.
        return whole ? "the data must be digits" : positions(from, part.size()) + " digits";
    }
    // Up to two trailing '=' are left out of the character check for set Z. "AB==" has a padding
    // of 2, so just 'A' and 'B' are looked up; for X and Y the count stays 0 and the whole part is
    // checked.
    std::size_t padding = 0;
    if (cset == gs1_cset::z)
        while (padding < 2 && padding < part.size() && part[part.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i + padding < part.size(); ++i) {
        const char c = part[i];
        if (cset == gs1_cset::x && !in_cset82(c))
            return std::string("the character '") + c + "' is not in the GS1 character set";
        if (cset == gs1_cset::y && !in_cset39(c))
            return std::string("the character '") + c + "' is not in GS1 character set 39 (digits, capitals, # - /)";
        if (cset == gs1_cset::z && !in_cset64(c))
            return std::string("the character '") + c + "' is not in GS1 character set 64 (base64url)";
    }
    return {};
}

// Both bounds are inclusive.
struct length_range {
    std::size_t low, high;
};

// The data lengths an entry allows: with k components in use, the fixed
// ones before the last and the last one's range.
std::vector<length_range> allowed_lengths(std::span<const gs1_component> components) {
    // Three mandatory digits and then three optional ones give 3 to 3 and 6 to 6, which stay
    // apart, so a length of 4 is refused. Thirteen digits and then an optional 1 to 17 characters
    // give 13 to 13 and 14 to 30, which join as 13 to 30.
    std::vector<length_range> ranges;
    std::size_t before = 0;
    for (std::size_t k = 0; k < components.size(); ++k) {
        const gs1_component& c = components[k];
        // Data may stop after a component if it is the last or if the next one is optional; the
        // table check ensures that those after an optional one are optional too.
        const bool may_end_here = k + 1 == components.size() || components[k + 1].optional;
        if (may_end_here) {
            const length_range r{before + c.min_length, before + c.max_length};
            // Ranges that touch or overlap are joined, so that the message reads "13 to 30" and
            // not "13 or 14 to 30".
            if (!ranges.empty() && ranges.back().high + 1 >= r.low)
                ranges.back().high = std::max(ranges.back().high, r.high);
            else
                ranges.push_back(r);
        }
        // The maximum is the exact length here, because a component before the last has a fixed
        // length.
        before += c.max_length;
    }
    return ranges;
}

// Ranges 3 to 3, 6 to 6 and 8 to 10 read "3, 6 or 8 to 10".
std::string lengths_text(const std::vector<length_range>& ranges) {
    std::string text;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) text += i + 1 == ranges.size() ? " or " : ", ";
        text += std::to_string(ranges[i].low);
        if (ranges[i].high != ranges[i].low) text += " to " + std::to_string(ranges[i].high);
    }
    return text;
}

// Why the data does not suit the entry, or empty: its length, then each
// component's type and linters in turn.
std::string data_problem(const gs1_ai_entry& entry, std::string_view data) {
    const std::span<const gs1_component> components = gs1_components(entry);
    const std::vector<length_range> ranges = allowed_lengths(components);
    const bool length_allowed = std::any_of(ranges.begin(), ranges.end(), [&](const length_range& r) {
        return data.size() >= r.low && data.size() <= r.high;
    });
    // The length has to be settled first: the loop below cuts the data by component lengths and
    // relies on it ending at a component boundary.
    if (!length_allowed) return "the data must be " + lengths_text(ranges) + " characters";
    std::size_t at = 0;
    for (const gs1_component& c : components) {
        if (at == data.size()) break;  // the rest are optional
        // A fixed component takes its own length; a varying one is the last, so it takes the rest.
        const std::size_t length = c.min_length == c.max_length ? c.max_length : data.size() - at;
        const std::string_view part = data.substr(at, length);
        if (std::string problem = type_problem(c.cset, part, at, part.size() == data.size()); !problem.empty())
            return problem;
        // Linters run after the type check because some turn characters into numbers without
        // testing them. Unused slots hold none, which reports no problem.
        for (gs1_linter linter : c.linters)
            if (std::string problem = gs1_lint(linter, part); !problem.empty()) return problem;
        at += length;
    }
    return {};
}

// The strings are copies because removing escapes can make the data differ from the input. The
// entry stays null until parse_gs1 looks the AI up, and pairing_problem dereferences it without a
// test.
struct element {
    std::string ai, data;
    const gs1_ai_entry* entry = nullptr;
};

// A refusal that is not empty comes with no elements.
struct split_result {
    std::vector<element> elements;
    std::string refusal;
};

constexpr std::string_view form_help =
    "GS1-128 data must be AIs in parentheses or brackets, each with its data, as (01)09501101530003";

// "(01)0950...(10)A\(1" or "[01]0950...[10]A(1": the AIs and their data.
// In the parenthesised form "\(", "\)" and "\\" stand for those characters.
split_result split_elements(std::string_view input) {
    if (input.empty() || (input[0] != '(' && input[0] != '[')) return {{}, std::string(form_help)};
    const char open = input[0], close = open == '(' ? ')' : ']';
    // In the bracket form a backslash is ordinary data, and so are parentheses, but a '[' starts
    // the next AI wherever it stands.
    const bool escapes = open == '(';
    split_result out;
    std::size_t at = 0;
    // At the top of each round, `at` is on an opening character: the first was tested above, and
    // the inner loop stops at another one or at the end of the input.
    while (at < input.size()) {
        const std::size_t end_of_ai = input.find(close, at);
        const std::string hint = escapes ? "; a parenthesis of the data is written \\( or \\)" : "";
        if (end_of_ai == std::string_view::npos)
            return {{}, std::string("GS1-128 data: the '") + open + "' at character " + std::to_string(at + 1) +
                            " has no '" + close + "'" + hint};
        element e;
        e.ai = std::string(input.substr(at + 1, end_of_ai - at - 1));
        // Only digits are asked for here; an AI of the wrong length is refused later by
        // find_gs1_ai.
        if (e.ai.empty() || !all_digits(e.ai))
            return {{}, "GS1-128 data: " + std::string(1, open) + e.ai + close + " is no Application Identifier" + hint};
        at = end_of_ai + 1;
        // Data may come out empty, as for the first AI of "(01)(10)A"; data_problem then refuses
        // it, since a component is at least one character long.
        while (at < input.size() && input[at] != open) {
            // Stepping over the backslash lets the next character be appended without being taken
            // for the start of an AI. A backslash before another character, or at the end of the
            // input, is kept as data.
            if (escapes && input[at] == '\\' && at + 1 < input.size() &&
                (input[at + 1] == '(' || input[at + 1] == ')' || input[at + 1] == '\\'))
                ++at;
            e.data += input[at++];
        }
        out.elements.push_back(std::move(e));
    }
    return out;
}

// An 'n' in the pattern matches whatever stands there: "310n" matches "3102", but not "310", whose
// length differs.
bool matches(std::string_view pattern, std::string_view ai) {
    if (pattern.size() != ai.size()) return false;
    for (std::size_t i = 0; i < ai.size(); ++i)
        if (pattern[i] != 'n' && pattern[i] != ai[i]) return false;
    return true;
}

bool present(std::string_view pattern, const std::vector<element>& elements) {
    return std::any_of(elements.begin(), elements.end(), [&](const element& e) { return matches(pattern, e.ai); });
}

// Empty text gives no parts, so an entry without rules makes its callers loop zero times. The
// parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (text.empty()) return parts;
    for (std::size_t from = 0;;) {
        const std::size_t to = text.find(separator, from);
        // For the last part `to` is npos, and substr cuts the oversized count down to what is
        // left.
        parts.push_back(text.substr(from, to - from));
        if (to == std::string_view::npos) return parts;
        from = to + 1;
    }
}

// "01+21,03+21+8040" as "(01) with (21) or (03) with (21) and (8040)".
std::string alternatives_text(std::string_view rule) {
    const std::vector<std::string_view> groups = split(rule, ',');
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) text += i + 1 == groups.size() ? " or " : ", ";
        const std::vector<std::string_view> ais = split(groups[i], '+');
        for (std::size_t j = 0; j < ais.size(); ++j)
            text += (j == 0 ? "(" : j == 1 ? " with (" : " and (") + std::string(ais[j]) + ")";
    }
    return text;
}

// The pairing rules of the GS1 General Specifications 4.13 (the
// dictionary's ex= and req=), and one value for each AI, over the whole
// element string.
std::string pairing_problem(const std::vector<element>& elements) {
    // The same AI repeated with the same data is accepted, and both copies are encoded.
    for (std::size_t i = 0; i < elements.size(); ++i)
        for (std::size_t j = i + 1; j < elements.size(); ++j)
            if (elements[i].ai == elements[j].ai && elements[i].data != elements[j].data)
                return "AI (" + elements[i].ai + ") is given twice with different data, " + elements[i].data + " and " +
                       elements[j].data;
    // An invalid pair, stated by either AI; an AI does not exclude itself.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto excluded = split(elements[i].entry->ex, ',');
        // Starts from 0 and not from i + 1, because the exclusion may be stated only in the entry
        // of the later AI. The message still names the two in input order.
        for (std::size_t j = 0; j < elements.size(); ++j) {
            if (elements[i].ai == elements[j].ai) continue;
            for (std::string_view pattern : excluded)
                if (matches(pattern, elements[j].ai))
                    return "AI (" + elements[std::min(i, j)].ai + ") and AI (" + elements[std::max(i, j)].ai +
                           ") may not appear together";
        }
    }
    for (const element& e : elements)
        for (std::string_view rule : split(e.entry->req, ' ')) {
            // A rule is met by one complete group. For "01+21,03+21+8040" with AIs 01 and 10
            // present, the first group lacks 21 and the second lacks 03, so the rule fails.
            const std::vector<std::string_view> groups = split(rule, ',');
            const bool met = std::any_of(groups.begin(), groups.end(), [&](std::string_view group) {
                const std::vector<std::string_view> ais = split(group, '+');
                return std::all_of(ais.begin(), ais.end(), [&](std::string_view p) { return present(p, elements); });
            });
            if (!met) return "AI (" + e.ai + ") needs AI " + alternatives_text(rule);
        }
    return {};
}

}  // namespace

// The lengths are compared as well because string order alone would let a longer AI into a shorter
// range: "915" sorts between "91" and "99". The result points into the table.
const gs1_ai_entry* find_gs1_ai(std::string_view ai) {
    if (!is_ai_digits(ai)) return nullptr;
    for (const gs1_ai_entry& e : gs1_ai_table)
        if (e.first.size() == ai.size() && e.first <= ai && ai <= e.last) return &e;
    return nullptr;
}

// The span refers to the entry's own array, so the entry must outlive it.
std::span<const gs1_component> gs1_components(const gs1_ai_entry& entry) {
    std::size_t used = 0;
    while (used < entry.components.size() && entry.components[used].max_length > 0) ++used;
    return std::span(entry.components).first(used);
}

gs1_parse parse_gs1(std::string_view element_string) {
    // This local hides the function split for the rest of the body.
    split_result split = split_elements(element_string);
    if (!split.refusal.empty()) return {{}, {}, std::move(split.refusal)};
    for (element& e : split.elements) {
        e.entry = find_gs1_ai(e.ai);
        if (!e.entry) return {{}, {}, "AI (" + e.ai + "): no such Application Identifier is known"};
        if (std::string problem = data_problem(*e.entry, e.data); !problem.empty())
            return {{}, {}, "AI (" + e.ai + "): " + problem};
    }
    // Has to follow the loop, since it reads the entry of each element, including those later in
    // the string.
    if (std::string problem = pairing_problem(split.elements); !problem.empty()) return {{}, {}, std::move(problem)};

    gs1_parse out;
    // The leading FNC1 is what marks a Code 128 symbol as GS1-128.
    out.symbols.push_back(code128_fnc1_symbol);
    for (std::size_t i = 0; i < split.elements.size(); ++i) {
        const element& e = split.elements[i];
        // The cast keeps bytes above 127 from turning negative where char is signed.
        for (char c : e.ai + e.data) out.symbols.push_back(static_cast<unsigned char>(c));
        out.caption += "(" + e.ai + ")" + e.data;
        // GS1 General Specifications 5.4.4.3 and 7.8.5: FNC1 ends a field of
        // no predefined length unless it is the last.
        if (!e.entry->predefined_length && i + 1 < split.elements.size()) out.symbols.push_back(code128_fnc1_symbol);
    }
    // GS1 General Specifications 5.4.4.3: at most 48 data characters, the
    // FNC1 separators among them: every symbol but the leading FNC1.
    const std::size_t data_characters = out.symbols.size() - 1;
    // For "(10)ABC(17)250101" the count is 5 for the first field, 1 for the FNC1 after it and 8
    // for the second field, 14 in all.
    if (data_characters > 48)
        return {{}, {}, "GS1-128 data must be at most 48 characters, AIs and FNC1 separators included; this has " +
                            std::to_string(data_characters)};
    return out;
}

// The bool is not used: check digits are expected in the data, where the linters verify them, and
// none is added here.
encode_result encode_gs1_128(std::string_view data, bool, int width_class) {
    gs1_parse parsed = parse_gs1(data);
    if (!parsed.refusal.empty()) return refused(std::move(parsed.refusal));
    const std::optional<std::vector<int>> values = code128_auto_values(parsed.symbols);
    if (!values) return refused("GS1-128 data could not be encoded");
    return code128_drawn(build_code128_auto(*values), std::move(parsed.caption), width_class);
}

}  // namespace barimg
