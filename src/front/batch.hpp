// Many labels in one run: one symbol per line of a file, each written to a
// file named from a template, drawn by several threads at once.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/driver.hpp"

namespace barimg {

inline constexpr std::string_view batch_option = "--batch";

// The arguments after --batch: [FILE] [--jobs N] and the options of one run,
// with the symbology option standing without its data. Each line of FILE
// (standard input when it is "-" or left out) is drawn as that run with the
// line as its data and written to the file the -O template names for it.
// A refused line is reported on `standard_error` as "line N: reason" and the
// others are still drawn; exit status 0 only when every line gave its file.
run_result run_batch(std::span<const std::string_view> arguments, std::FILE* standard_error);

// The -O template of a batch: "{n}" the line number, "{n:W}" the same
// zero-padded to W digits, "{data}" the line with every byte outside
// A-Za-z0-9._- as "_" (never empty, "." or "..").
class name_template {
public:
    // The template, or why it is refused (an unknown placeholder).
    static std::optional<name_template> parse(std::string_view text, std::string& refusal);

    std::string name(long long line_number, std::string_view data) const;
    // Whether two lines can never get the same name: a line number and no data in it.
    bool names_differ() const;

private:
    enum class kind { literal, line_number, data };
    struct piece {
        kind what;
        std::string text;  // literal pieces
        int width = 0;     // line numbers: zero-padded to this many digits
    };
    std::vector<piece> pieces_;
};

// The cores this process may run on (its CPU affinity), at least 1.
int usable_cores();

}  // namespace barimg
