#include "symbologies/code128.hpp"

#include "symbologies/elements.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace barimg {
namespace {

// ISO/IEC 15417: bar, space, bar, space, bar, space widths in modules of
// the symbol values 0 to 106; the stop's final two-module bar is not stored.
using code128_row = std::array<std::uint8_t, 6>;
constexpr std::array<code128_row, code128_stop + 1> code128_widths = {{
    {2, 1, 2, 2, 2, 2}, {2, 2, 2, 1, 2, 2}, {2, 2, 2, 2, 2, 1}, {1, 2, 1, 2, 2, 3}, {1, 2, 1, 3, 2, 2},  // 0
    {1, 3, 1, 2, 2, 2}, {1, 2, 2, 2, 1, 3}, {1, 2, 2, 3, 1, 2}, {1, 3, 2, 2, 1, 2}, {2, 2, 1, 2, 1, 3},  // 5
    {2, 2, 1, 3, 1, 2}, {2, 3, 1, 2, 1, 2}, {1, 1, 2, 2, 3, 2}, {1, 2, 2, 1, 3, 2}, {1, 2, 2, 2, 3, 1},  // 10
    {1, 1, 3, 2, 2, 2}, {1, 2, 3, 1, 2, 2}, {1, 2, 3, 2, 2, 1}, {2, 2, 3, 2, 1, 1}, {2, 2, 1, 1, 3, 2},  // 15
    {2, 2, 1, 2, 3, 1}, {2, 1, 3, 2, 1, 2}, {2, 2, 3, 1, 1, 2}, {3, 1, 2, 1, 3, 1}, {3, 1, 1, 2, 2, 2},  // 20
    {3, 2, 1, 1, 2, 2}, {3, 2, 1, 2, 2, 1}, {3, 1, 2, 2, 1, 2}, {3, 2, 2, 1, 1, 2}, {3, 2, 2, 2, 1, 1},  // 25
    {2, 1, 2, 1, 2, 3}, {2, 1, 2, 3, 2, 1}, {2, 3, 2, 1, 2, 1}, {1, 1, 1, 3, 2, 3}, {1, 3, 1, 1, 2, 3},  // 30
    {1, 3, 1, 3, 2, 1}, {1, 1, 2, 3, 1, 3}, {1, 3, 2, 1, 1, 3}, {1, 3, 2, 3, 1, 1}, {2, 1, 1, 3, 1, 3},  // 35
    {2, 3, 1, 1, 1, 3}, {2, 3, 1, 3, 1, 1}, {1, 1, 2, 1, 3, 3}, {1, 1, 2, 3, 3, 1}, {1, 3, 2, 1, 3, 1},  // 40
    {1, 1, 3, 1, 2, 3}, {1, 1, 3, 3, 2, 1}, {1, 3, 3, 1, 2, 1}, {3, 1, 3, 1, 2, 1}, {2, 1, 1, 3, 3, 1},  // 45
    {2, 3, 1, 1, 3, 1}, {2, 1, 3, 1, 1, 3}, {2, 1, 3, 3, 1, 1}, {2, 1, 3, 1, 3, 1}, {3, 1, 1, 1, 2, 3},  // 50
    {3, 1, 1, 3, 2, 1}, {3, 3, 1, 1, 2, 1}, {3, 1, 2, 1, 1, 3}, {3, 1, 2, 3, 1, 1}, {3, 3, 2, 1, 1, 1},  // 55
    {3, 1, 4, 1, 1, 1}, {2, 2, 1, 4, 1, 1}, {4, 3, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 4}, {1, 1, 1, 4, 2, 2},  // 60
    {1, 2, 1, 1, 2, 4}, {1, 2, 1, 4, 2, 1}, {1, 4, 1, 1, 2, 2}, {1, 4, 1, 2, 2, 1}, {1, 1, 2, 2, 1, 4},  // 65
    {1, 1, 2, 4, 1, 2}, {1, 2, 2, 1, 1, 4}, {1, 2, 2, 4, 1, 1}, {1, 4, 2, 1, 1, 2}, {1, 4, 2, 2, 1, 1},  // 70
    {2, 4, 1, 2, 1, 1}, {2, 2, 1, 1, 1, 4}, {4, 1, 3, 1, 1, 1}, {2, 4, 1, 1, 1, 2}, {1, 3, 4, 1, 1, 1},  // 75
    {1, 1, 1, 2, 4, 2}, {1, 2, 1, 1, 4, 2}, {1, 2, 1, 2, 4, 1}, {1, 1, 4, 2, 1, 2}, {1, 2, 4, 1, 1, 2},  // 80
    {1, 2, 4, 2, 1, 1}, {4, 1, 1, 2, 1, 2}, {4, 2, 1, 1, 1, 2}, {4, 2, 1, 2, 1, 1}, {2, 1, 2, 1, 4, 1},  // 85
    {2, 1, 4, 1, 2, 1}, {4, 1, 2, 1, 2, 1}, {1, 1, 1, 1, 4, 3}, {1, 1, 1, 3, 4, 1}, {1, 3, 1, 1, 4, 1},  // 90
    {1, 1, 4, 1, 1, 3}, {1, 1, 4, 3, 1, 1}, {4, 1, 1, 1, 1, 3}, {4, 1, 1, 3, 1, 1}, {1, 1, 3, 1, 4, 1},  // 95
    {1, 1, 4, 1, 3, 1}, {3, 1, 1, 1, 4, 1}, {4, 1, 1, 1, 3, 1}, {2, 1, 1, 4, 1, 2}, {2, 1, 1, 2, 1, 4},  // 100
    {2, 1, 1, 2, 3, 2}, {2, 3, 3, 1, 1, 1},                                                              // 105
}};

// Every symbol character is 11 modules, its bars an even number of them;
// and no two values share a pattern.
constexpr int modules_per_symbol = 11;
constexpr bool rows_are_well_formed() {
    for (std::size_t v = 0; v < code128_widths.size(); ++v) {
        const auto& r = code128_widths[v];
        int modules = 0;
        for (auto w : r) modules += w;
        if (modules != modules_per_symbol || (r[0] + r[2] + r[4]) % 2 != 0) return false;
        for (std::size_t u = 0; u < v; ++u)
            if (code128_widths[u] == r) return false;
    }
    return true;
}
static_assert(rows_are_well_formed());

constexpr std::size_t stop_final_bar = 2;

// The check value is the weighted sum modulo 103: one of the values 0 to 102.
constexpr int check_modulus = 103;
static_assert(check_modulus == code128_start_a);

// Sets A and B give a byte the value byte - 32: space is 0. Set A reaches
// its control characters NUL to US through the bytes 96 to 127 (values 64 to 95).
constexpr int first_byte = 32, last_byte = 127;

int start_value(char set_letter) {
    return set_letter == 'A' ? code128_start_a : set_letter == 'B' ? code128_start_b : code128_start_c;
}

std::string_view set_name(char set_letter) {
    return set_letter == 'A' ? "Code 128 set A" : set_letter == 'B' ? "Code 128 set B" : "Code 128 set C";
}

}  // namespace

void encode_code128_symbol(int value, std::string& out) {
    append_runs(out, code128_widths[static_cast<std::size_t>(value)]);
    if (value == code128_stop) out.append(stop_final_bar, '1');
}

encode_result code128_drawn(std::string modules, std::string caption, int width_class) {
    encode_result result = drawn(std::move(modules), std::move(caption), width_class);
    result.symbol->margin_scale = 1;
    return result;
}

std::optional<std::vector<int>> code128_values(std::string_view data, char set_letter) {
    std::vector<int> values;
    if (set_letter == 'C') {
        if (data.size() % 2 != 0 || !all_digits(data)) return std::nullopt;
        values.reserve(data.size() / 2);
        for (std::size_t i = 0; i < data.size(); i += 2) values.push_back(10 * (data[i] - '0') + (data[i + 1] - '0'));
    } else {
        values.reserve(data.size());
        for (char c : data) {
            const int byte = static_cast<unsigned char>(c);
            if (byte < first_byte || byte > last_byte) return std::nullopt;
            values.push_back(byte - first_byte);
        }
    }
    return values;
}

int code128_check_value(int start, std::span<const int> values) {
    long long sum = start;
    for (std::size_t i = 0; i < values.size(); ++i) sum += static_cast<long long>(i + 1) * values[i];
    return static_cast<int>(sum % check_modulus);
}

std::string build_code128_symbol(int start, std::span<const int> values) {
    std::string out;
    out.reserve(static_cast<std::size_t>(modules_per_symbol) * (values.size() + 2) + stop_final_bar);
    encode_code128_symbol(start, out);
    for (int value : values) encode_code128_symbol(value, out);
    encode_code128_symbol(code128_stop, out);
    return out;
}

std::optional<std::string> build_code128_modules(std::string_view data, char set_letter) {
    const auto values = code128_values(data, set_letter);
    if (!values) return std::nullopt;
    return build_code128_symbol(start_value(set_letter), *values);
}

encode_result encode_code128_set(char set_letter, std::string_view data, bool check, int width_class) {
    std::optional<std::vector<int>> values = code128_values(data, set_letter);
    if (!values) {
        if (set_letter == 'C') return refused("Code 128 set C data must be an even number of digits");
        return refused(std::string(set_name(set_letter)) + " data must be bytes 32 to 127");
    }
    const int start = start_value(set_letter);
    std::string caption(data);
    if (check) {
        // The caption shows the check as the set's own text for its value:
        // a byte 32 + value in sets A and B (DEL, or 128 to 134, for 95 to
        // 102), two digits in set C (':' first for 100 to 102).
        const int q = code128_check_value(start, *values);
        values->push_back(q);
        if (set_letter == 'C') {
            caption += static_cast<char>('0' + q / 10);
            caption += static_cast<char>('0' + q % 10);
        } else {
            caption += static_cast<char>(first_byte + q);
        }
    }
    if (auto reason = length_refusal(caption, "Code 128 data")) return refused(std::move(*reason));
    return code128_drawn(build_code128_symbol(start, *values), std::move(caption), width_class);
}

encode_result encode_code128a(std::string_view data, bool check, int width_class) {
    return encode_code128_set('A', data, check, width_class);
}
encode_result encode_code128b(std::string_view data, bool check, int width_class) {
    return encode_code128_set('B', data, check, width_class);
}
encode_result encode_code128c(std::string_view data, bool check, int width_class) {
    return encode_code128_set('C', data, check, width_class);
}

}  // namespace barimg

// Automatic sets: the fewest symbol characters for the data, found exactly
// by a shortest path over (position, code set, FNC4 latched) states.
namespace barimg {
namespace {

enum code_set : std::size_t { set_a, set_b, set_c };
constexpr std::array<int, 3> start_of = {code128_start_a, code128_start_b, code128_start_c};
// The code set characters that switch to set A, B or C, as read in set A, B and C (ISO/IEC 15417, Table 1).
constexpr int code_a_in_b = 101, code_a_in_c = 101, code_b_in_a = 100, code_b_in_c = 100, code_c_in_a = 99,
              code_c_in_b = 99;
constexpr int shift = 98, fnc1 = 102, fnc4_in_a = 101, fnc4_in_b = 100;

constexpr int code_to(code_set from, code_set to) {
    if (to == set_a) return from == set_b ? code_a_in_b : code_a_in_c;
    if (to == set_b) return from == set_a ? code_b_in_a : code_b_in_c;
    return from == set_a ? code_c_in_a : code_c_in_b;
}

// The value of a 7-bit character in set A or B, or -1 when the set lacks it:
// set A holds the controls and space to '_', set B space to DEL.
int value_in(code_set set, int low) {
    if (set == set_a) return low < 32 ? low + 64 : low < 96 ? low - 32 : -1;
    return low >= 32 ? low - 32 : -1;
}

bool is_digit_symbol(int s) { return s >= '0' && s <= '9'; }

struct step {
    int cost = -1;  // symbol characters from the start; -1 unreached
    // How the state was reached: the state before it and the values written.
    std::size_t from_position = 0;
    std::size_t from_state = 0;
    std::array<int, 4> values{};
    std::size_t value_count = 0;
};

// State index: set * 2 + latched. The FNC4 latch holds through set C,
// whose digit pairs it leaves alone, until FNC4 twice in A or B ends it.
constexpr std::size_t states = 6;
using step_table = std::vector<std::array<step, states>>;

constexpr code_set set_of(std::size_t state) { return static_cast<code_set>(state / 2); }
constexpr bool latched_in(std::size_t state) { return state % 2 == 1; }
constexpr int fnc4_of(code_set set) { return set == set_a ? fnc4_in_a : fnc4_in_b; }

// Keeps the cheaper way into (pos, state); ties keep the way found first.
void relax(step_table& best, std::size_t pos, std::size_t state, int cost, std::size_t from_pos,
           std::size_t from_state, std::initializer_list<int> values) {
    step& s = best[pos][state];
    if (s.cost >= 0 && s.cost <= cost) return;
    s.cost = cost;
    s.from_position = from_pos;
    s.from_state = from_state;
    s.value_count = 0;
    for (int v : values) s.values[s.value_count++] = v;
}

// The changes possible between two data characters: a code set character,
// or FNC4 twice in set A or B to latch or unlatch. Two rounds reach every
// state from every other.
void relax_set_changes(step_table& best, std::size_t pos) {
    for (int round = 0; round < 2; ++round)
        for (std::size_t state = 0; state < states; ++state) {
            const step here = best[pos][state];
            if (here.cost < 0) continue;
            const code_set set = set_of(state);
            for (std::size_t to = 0; to < 3; ++to)
                if (to != set)
                    relax(best, pos, to * 2 + latched_in(state), here.cost + 1, pos, state,
                          {code_to(set, static_cast<code_set>(to))});
            if (set != set_c) relax(best, pos, state ^ 1, here.cost + 2, pos, state, {fnc4_of(set), fnc4_of(set)});
        }
}

// The ways to write the data character at `pos` (a digit pair in set C)
// from each state reached there.
void relax_data_steps(step_table& best, std::span<const int> symbols, std::size_t pos) {
    const std::size_t n = symbols.size();
    for (std::size_t state = 0; state < states; ++state) {
        const step here = best[pos][state];
        if (here.cost < 0) continue;
        const code_set set = set_of(state);
        const int s = symbols[pos];
        if (s == code128_fnc1_symbol) {
            relax(best, pos + 1, state, here.cost + 1, pos, state, {fnc1});
            continue;
        }
        if (set == set_c) {
            if (pos + 1 < n && is_digit_symbol(s) && is_digit_symbol(symbols[pos + 1]))
                relax(best, pos + 2, state, here.cost + 1, pos, state, {10 * (s - '0') + (symbols[pos + 1] - '0')});
            continue;
        }
        const int low = s & 0x7f;
        // A byte whose high bit differs from the latch takes one FNC4 before it.
        const bool flipped = (s >= 0x80) != latched_in(state);
        const int fnc4 = fnc4_of(set);
        if (const int v = value_in(set, low); v >= 0) {
            if (!flipped)
                relax(best, pos + 1, state, here.cost + 1, pos, state, {v});
            else
                relax(best, pos + 1, state, here.cost + 2, pos, state, {fnc4, v});
        }
        // SHIFT reads the next character in the other of sets A and B; the
        // latch applies to it as to any other, and an FNC4 before both
        // turns its high bit as it would the character's alone.
        const code_set other = set == set_a ? set_b : set_a;
        if (const int v = value_in(other, low); v >= 0) {
            if (!flipped)
                relax(best, pos + 1, state, here.cost + 2, pos, state, {shift, v});
            else
                relax(best, pos + 1, state, here.cost + 3, pos, state, {fnc4, shift, v});
        }
    }
}

// The values along the cheapest way to the end, the start character first.
std::optional<std::vector<int>> trace_back(const step_table& best) {
    const std::size_t n = best.size() - 1;
    std::size_t end_state = states;
    for (std::size_t state = 0; state < states; ++state)
        if (best[n][state].cost >= 0 && (end_state == states || best[n][state].cost < best[n][end_state].cost))
            end_state = state;
    if (end_state == states) return std::nullopt;

    std::vector<const step*> path;
    for (std::size_t pos = n, state = end_state; state != states;) {
        const step& s = best[pos][state];
        path.push_back(&s);
        pos = s.from_position;
        state = s.from_state;
    }
    std::vector<int> values;
    for (std::size_t i = path.size(); i-- > 0;)
        values.insert(values.end(), path[i]->values.begin(),
                      path[i]->values.begin() + static_cast<std::ptrdiff_t>(path[i]->value_count));
    return values;
}

}  // namespace

std::optional<std::vector<int>> code128_auto_values(std::span<const int> symbols) {
    const std::size_t n = symbols.size();
    step_table best(n + 1);
    // The start characters; `states` as the state before marks the first step.
    for (std::size_t set = 0; set < 3; ++set) relax(best, 0, set * 2, 0, 0, states, {start_of[set]});
    for (std::size_t pos = 0; pos <= n; ++pos) {
        relax_set_changes(best, pos);
        if (pos < n) relax_data_steps(best, symbols, pos);
    }
    return trace_back(best);
}

std::string build_code128_auto(std::span<const int> start_and_values) {
    const int start = start_and_values.front();
    const std::span<const int> values = start_and_values.subspan(1);
    std::vector<int> with_check(values.begin(), values.end());
    with_check.push_back(code128_check_value(start, values));
    return build_code128_symbol(start, with_check);
}

encode_result encode_code128_auto(std::string_view data, bool, int width_class) {
    if (data.empty() || data.size() > code128_auto_max_length)
        return refused("Code 128 data must be 1 to " + std::to_string(code128_auto_max_length) + " bytes");
    std::vector<int> symbols;
    symbols.reserve(data.size());
    for (char c : data) {
        if (c == '\0') return refused("Code 128 data cannot hold a NUL byte");
        symbols.push_back(static_cast<unsigned char>(c));
    }
    const std::optional<std::vector<int>> values = code128_auto_values(symbols);
    if (!values) return refused("Code 128 data could not be encoded");
    return code128_drawn(build_code128_auto(*values), std::string(data), width_class);
}

}  // namespace barimg
