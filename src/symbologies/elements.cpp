/*
 * Both routes from widths to modules, raw runs and wide/narrow patterns, end in append_run, whose
 * position restarts with each call's list or pattern, so each one begins on a bar whatever `out`
 * already holds.
 */
#include "symbologies/elements.hpp"

namespace barimg {
namespace {

// The one run-writer: a run's colour follows from its position alone.
void append_run(std::string& out, std::size_t position, int width) {
    // A negative width cast to size_t would become a huge count.
    if (width > 0) out.append(static_cast<std::size_t>(width), position % 2 == 0 ? '1' : '0');
}

int element_width(char element, element_widths widths) {
    if (element == '0') return widths.narrow;
    if (element == '1') return widths.wide;
    return 0;
}

}  // namespace

void append_runs(std::string& out, std::span<const std::uint8_t> widths) {
    for (std::size_t i = 0; i < widths.size(); ++i) append_run(out, i, widths[i]);
}

// With widths {1, 2, 1}, "010" appends "1001" and the gap "0", and returns 5.
int expand_elements(std::string_view pattern, std::string& out, element_widths widths) {
    const std::size_t before = out.size();
    for (std::size_t i = 0; i < pattern.size(); ++i) append_run(out, i, element_width(pattern[i], widths));
    // The gap is light whichever element the pattern ends on.
    if (widths.gap > 0) out.append(static_cast<std::size_t>(widths.gap), '0');
    return static_cast<int>(out.size() - before);
}

std::optional<std::string> expand_characters(std::string_view start, std::string_view data, std::string_view stop,
                                             pattern_lookup pattern_of, element_widths widths) {
    std::string out;
    // The test matters because expand_elements would still append a gap for an empty pattern.
    if (!start.empty()) expand_elements(start, out, widths);
    for (char c : data) {
        const std::optional<std::string_view> pattern = pattern_of(c);
        // The modules built so far are dropped with the local string.
        if (!pattern) return std::nullopt;
        expand_elements(*pattern, out, widths);
    }
    if (!stop.empty()) expand_elements(stop, out, widths);
    return out;
}

}  // namespace barimg
