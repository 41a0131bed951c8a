#include "front/driver.hpp"

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "front/cgi_query.hpp"
#include "raster/output.hpp"
#include "raster/render.hpp"
#include "symbologies/symbologies.hpp"

namespace barimg {
namespace {

enum class option_kind { data, width_class, unit_width, bar_height, caption_font, output_file, web, format, orientation };

struct option {
    std::string_view name;
    option_kind kind;
    int value = 0;  // the symbology, output format or orientation it selects
    check_kind check = check_kind::none;
};

constexpr std::array options = {
    option{"-JAN", option_kind::data, 1},
    option{"-UPC", option_kind::data, 1},
    option{"-EAN", option_kind::data, 1},
    option{"-JANC", option_kind::data, 1, check_kind::mod10},
    option{"-NW7", option_kind::data, 2},
    option{"-C39", option_kind::data, 3},
    option{"-C39C", option_kind::data, 3, check_kind::code39},
    option{"-I25", option_kind::data, 4},
    option{"-ITF", option_kind::data, 5},
    option{"-ITFC", option_kind::data, 5, check_kind::mod10},
    option{"-C128A", option_kind::data, 6},
    option{"-C128AC", option_kind::data, 6, check_kind::code128a},
    option{"-C128B", option_kind::data, 7},
    option{"-C128BC", option_kind::data, 7, check_kind::code128b},
    option{"-C128C", option_kind::data, 8},
    option{"-C128CC", option_kind::data, 8, check_kind::code128c},
    option{"-W", option_kind::width_class},
    option{"-D", option_kind::unit_width},
    option{"-H", option_kind::bar_height},
    option{"-C", option_kind::caption_font},
    option{"-O", option_kind::output_file},
    option{"-WEB", option_kind::web},
    option{"-PNG", option_kind::format, static_cast<int>(output_format::png)},
    option{"-PNG1", option_kind::format, static_cast<int>(output_format::png1)},
    option{"-JPEG", option_kind::format, static_cast<int>(output_format::jpeg)},
    option{"-JPG", option_kind::format, static_cast<int>(output_format::jpeg)},
    option{"-V1", option_kind::orientation, 1},
    option{"-V2", option_kind::orientation, 2},
};

bool takes_value(option_kind kind) {
    switch (kind) {
    case option_kind::data:
    case option_kind::width_class:
    case option_kind::unit_width:
    case option_kind::bar_height:
    case option_kind::caption_font:
    case option_kind::output_file:
        return true;
    default:
        return false;
    }
}

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

const option* find_option(std::string_view argument) {
    for (const option& o : options)
        if (same_ignoring_case(argument, o.name)) return &o;
    return nullptr;
}

// Read as atoi reads: leading white space, a sign, the digits up to the
// first other character, 0 without digits. Values past an int saturate
// instead of overflowing, so they are rejected like any other out of range.
int read_integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

struct run_state {
    int symbology = 0;
    int width_class = 1;
    output_format format = output_format::jpeg;
    bool web_mode = false;
    std::string data;
    std::size_t given_length = 0;  // of the data before a check was appended
    render_settings settings;
    file_ptr output_file;  // the file named by the last "-O", if any
};

run_result rejected(std::string reason) { return {1, std::move(reason)}; }

// Walks the arguments in order; later options override earlier ones.
std::optional<run_result> walk(std::span<const std::string_view> arguments, bool cgi, run_state& state) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const option* o = find_option(arguments[i]);
        if (!o) continue;  // anything that is no option is skipped
        std::string_view value;
        if (takes_value(o->kind)) {
            if (i + 1 == arguments.size()) return rejected("option " + std::string(o->name) + " needs a value");
            value = arguments[++i];
        }
        switch (o->kind) {
        case option_kind::data:
            state.symbology = o->value;
            state.data.assign(value);
            state.given_length = value.size();
            append_check(o->check, state.data);
            break;
        case option_kind::width_class:
            state.width_class = read_integer(value);
            break;
        case option_kind::unit_width:
            state.settings.unit_width = read_integer(value);
            break;
        case option_kind::bar_height:
            state.settings.bar_height = read_integer(value);
            break;
        case option_kind::caption_font:
            state.settings.caption_font = read_integer(value);
            break;
        case option_kind::output_file:
            if (cgi) break;  // a web request never names a file
            // The file is created when the option is read; a file it
            // replaces is closed and stays empty.
            state.output_file.reset(std::fopen(std::string(value).c_str(), "wb"));
            if (!state.output_file) return rejected("cannot open the output file");
            break;
        case option_kind::web:
            state.web_mode = true;
            break;
        case option_kind::format:
            state.format = static_cast<output_format>(o->value);
            break;
        case option_kind::orientation:
            state.settings.orientation = o->value;
            break;
        }
    }
    return std::nullopt;
}

bool write_all(std::FILE* stream, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

run_result run_tokens(std::span<const std::string_view> arguments, bool cgi, std::FILE* standard_output) {
    run_state state;
    state.web_mode = cgi;
    if (auto walk_rejected = walk(arguments, cgi, state)) return *walk_rejected;

    if (state.symbology == 0) return rejected("no symbology option given");
    if (state.width_class < 1 || state.width_class > 6) return rejected("the width class (-W) must be 1 to 6");
    if (state.settings.unit_width <= 0) return rejected("the unit width (-D) must be positive");
    if (state.settings.bar_height <= 0) return rejected("the bar height (-H) must be positive");

    const symbology_info& info = symbology_by_number(state.symbology);
    if (!info.accepts_length(state.data.size())) return rejected(std::string(info.length_rule));
    if (info.accepts_given && !info.accepts_given(std::string_view(state.data).substr(0, state.given_length)))
        return rejected(std::string(info.data_rule));
    const encoded_result symbol = info.make(state.data, state.width_class);
    if (!symbol) return rejected(std::string(info.data_rule));

    const long long pixel_unit = static_cast<long long>(state.settings.unit_width) * symbol->unit_scale;
    if (pixel_unit > max_image_side) return rejected("the image would be too large");
    state.settings.caption_text = state.data;
    const image_ptr image = render_barcode(symbol->modules, static_cast<int>(pixel_unit), state.settings);
    if (!image) return rejected("the image would be too large");

    // The whole image is encoded before anything is written, so a rejected
    // or failed run leaves no partial output behind.
    const std::optional<std::string> bytes = encode_image(image.get(), state.format);
    if (!bytes) return rejected("the image could not be encoded");

    std::FILE* stream = state.output_file ? state.output_file.get() : standard_output;
    bool written = true;
    if (state.web_mode) written = write_all(stream, content_type_header(state.format));
    written = written && write_all(stream, *bytes) && std::fflush(stream) == 0;
    if (state.output_file) written = (std::fclose(state.output_file.release()) == 0) && written;
    if (!written) return rejected("the image could not be written");
    return {0, {}};
}

}  // namespace

run_result run_arguments(std::span<const std::string_view> arguments, std::FILE* standard_output) {
    return run_tokens(arguments, false, standard_output);
}

run_result run_query(std::string query, std::FILE* standard_output) {
    decode_query(query);
    const std::vector<std::string_view> tokens = split_query(query);
    return run_tokens(tokens, true, standard_output);
}

run_result run_main(int argc, const char* const* argv, std::FILE* standard_output) {
    if (argc <= 1) return rejected("no arguments");
    if (argc == 2) return run_query(argv[1], standard_output);
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return run_arguments(arguments, standard_output);
}

}  // namespace barimg
