/*
 * Turns one argument list, or a query decoded into one, into an encoded image and delivers it.
 * run_main picks the entry, and draw_arguments and draw_query both end in draw_tokens, which lets
 * walk fill a run_state, settles what depends on several options, then encodes, checks the size
 * and renders. A refusal travels back as a result with exit status 1 and a reason, and deliver
 * passes it on without writing. No image byte reaches a stream or file before the image is
 * complete in memory. The options table serves both walk and role_of_argument.
 */
#include "front/driver.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "front/batch.hpp"
#include "front/cgi_query.hpp"
#include "front/file_output.hpp"
#include "front/integers.hpp"
#include "raster/image.hpp"
#include "symbologies/symbologies.hpp"

namespace barimg {
namespace {

// What walk does on meeting an option; several names can share one kind and differ only in the
// other fields of their row.
enum class option_kind {
    data, width_class, unit_width, bar_height, caption_font, quiet_zone, resolution, bar_width_reduction,
    output_file, web, format, orientation, retail, bearer
};

// One row of the table below. Only the fields of its own kind mean something; the rest keep their
// defaults, and walk reads them by kind.
struct option {
    std::string_view name;
    option_kind kind;
    symbology chosen{};       // data options: the symbology they select
    bool check = false;       // data options: whether its check character is wanted
    output_format format{};   // format options
    int orientation = 0;      // orientation options
};

constexpr option data_option(std::string_view name, symbology s, bool check = false) {
    return {name, option_kind::data, s, check};
}
constexpr option format_option(std::string_view name, output_format f) {
    return {name, option_kind::format, {}, false, f};
}
constexpr option orientation_option(std::string_view name, int orientation) {
    return {name, option_kind::orientation, {}, false, {}, orientation};
}

// Names are matched whole, so "-C", "-C39" and "-C39C" can stand in any order. The check flag, not
// the spelling, decides: "-C128C" is set C without a check character and "-C128CC" with one, while
// "-C11" has it and "-C11N" does not.
constexpr std::array options = {
    data_option("-JAN", symbology::ean),
    data_option("-UPC", symbology::ean),
    data_option("-EAN", symbology::ean),
    data_option("-JANC", symbology::ean, true),
    data_option("-NW7", symbology::nw7),
    data_option("-C39", symbology::code39),
    data_option("-C39C", symbology::code39, true),
    data_option("-I25", symbology::industrial25),
    data_option("-ITF", symbology::itf),
    data_option("-ITFC", symbology::itf, true),
    data_option("-C128A", symbology::code128a),
    data_option("-C128AC", symbology::code128a, true),
    data_option("-C128B", symbology::code128b),
    data_option("-C128BC", symbology::code128b, true),
    data_option("-C128C", symbology::code128c),
    data_option("-C128CC", symbology::code128c, true),
    data_option("-C128", symbology::code128_auto),
    data_option("-GS1", symbology::gs1_128),
    data_option("-C93", symbology::code93),
    data_option("-C39A", symbology::code39_full_ascii),
    data_option("-C39AC", symbology::code39_full_ascii, true),
    data_option("-MSI", symbology::msi),
    data_option("-MSI10", symbology::msi10),
    data_option("-MSI1010", symbology::msi1010),
    data_option("-MSI11", symbology::msi11),
    data_option("-MSI1110", symbology::msi1110),
    data_option("-C11", symbology::code11, true),
    data_option("-C11N", symbology::code11),
    data_option("-PHARMA", symbology::pharmacode),
    data_option("-ISBN", symbology::isbn),
    data_option("-ISSN", symbology::issn),
    data_option("-ITF14", symbology::itf14),
    data_option("-ITF14C", symbology::itf14, true),
    option{"-RETAIL", option_kind::retail},
    option{"-BEARER", option_kind::bearer},
    option{"-W", option_kind::width_class},
    option{"-D", option_kind::unit_width},
    option{"-H", option_kind::bar_height},
    option{"-C", option_kind::caption_font},
    option{"-Q", option_kind::quiet_zone},
    option{"-DPI", option_kind::resolution},
    option{"-BWR", option_kind::bar_width_reduction},
    option{"-O", option_kind::output_file},
    option{"-WEB", option_kind::web},
    format_option("-PNG", output_format::png),
    format_option("-PNG1", output_format::png1),
    format_option("-JPEG", output_format::jpeg),
    format_option("-JPG", output_format::jpeg),
    format_option("-SVG", output_format::svg),
    format_option("-PDF", output_format::pdf),
    format_option("-EPS", output_format::eps),
    orientation_option("-V1", 1),
    orientation_option("-V2", 2),
};

// Tells walk whether to take the next argument along, and role_of_argument whether an option is a
// plain flag. A kind left out here counts as a flag, and walk would then look its value up as an
// argument of its own.
bool takes_value(option_kind kind) {
    switch (kind) {
    case option_kind::data:
    case option_kind::width_class:
    case option_kind::unit_width:
    case option_kind::bar_height:
    case option_kind::caption_font:
    case option_kind::quiet_zone:
    case option_kind::resolution:
    case option_kind::bar_width_reduction:
    case option_kind::output_file:
    case option_kind::bearer:
        return true;
    default:
        return false;
    }
}

char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_upper_ascii(a[i]) != to_upper_ascii(b[i])) return false;
    return true;
}

// A pointer into the constant table, so it stays valid for the whole run; null for anything that
// is no option. The whole argument has to match: "-png" finds "-PNG", "-PNG8" finds nothing.
const option* find_option(std::string_view argument) {
    for (const option& o : options)
        if (same_ignoring_case(argument, o.name)) return &o;
    return nullptr;
}

// The size test comes first: with a shorter text the subtraction would wrap around and substr
// would throw.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && same_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

// The form a file name asks for, when no format option named one.
std::optional<output_format> format_of_file_name(std::string_view name) {
    if (ends_with_ignoring_case(name, ".png")) return output_format::png;
    if (ends_with_ignoring_case(name, ".jpg") || ends_with_ignoring_case(name, ".jpeg")) return output_format::jpeg;
    if (ends_with_ignoring_case(name, ".svg")) return output_format::svg;
    if (ends_with_ignoring_case(name, ".pdf")) return output_format::pdf;
    if (ends_with_ignoring_case(name, ".eps")) return output_format::eps;
    // An empty name, meaning standard output, ends here too, and the caller then keeps the JPEG
    // default.
    return std::nullopt;
}

// The printer resolution the lengths of -D and -H are turned into dots at
// when no -DPI is given: a common label printer's.
constexpr int default_length_dpi = 300;
constexpr int max_dpi = 10000;

// -D or -H: pixels as atoi reads them, or a length, turned into whole dots
// once the resolution is known (it may come later on the line).
struct dimension {
    int pixels;
    std::optional<length> as_length;

    // False for a value that ends in a unit but is no length ("15,5mm",
    // "15.mm"): read as pixels, it would silently be a much smaller symbol.
    bool read(std::string_view value) {
        // Set on every read, so the last option wins whole: "-D 0.33mm -D 3" ends as 3 pixels with
        // no length left over.
        as_length = read_length(value);
        if (as_length) return true;
        pixels = read_leading_integer(value);
        // A value of one character is compared whole, as size() - 2 would wrap around. "15,5mm"
        // gives 15 pixels and the unit "mm", so it is refused; "15" has the unit "15" and passes.
        const std::string_view unit = value.substr(value.size() < 2 ? 0 : value.size() - 2);
        return !(same_ignoring_case(unit, "mm") || same_ignoring_case(unit, "in"));
    }
    // A length needs a dpi above 0, which draw_tokens provides whenever one was given. Capping at
    // INT_MAX keeps a huge length positive through the cast, so it goes on to the image size check
    // instead of wrapping to a negative width.
    int in_dots(int dpi) const {
        return as_length ? static_cast<int>(std::min<long long>(length_in_dots(*as_length, dpi), INT_MAX)) : pixels;
    }
};

// What the walk collects for one run. Each draw_tokens call has its own, so runs on several
// threads share nothing through it. The unit width and bar height in settings are filled in only
// after the walk, from the two dimensions here.
struct run_state {
    const symbology_info* chosen = nullptr;  // by the last data option
    bool check = false;                      // whether that option asks for a check character
    int width_class = 1;
    output_format format = output_format::jpeg;
    bool format_given = false;  // by a format option, which a file name never overrides
    bool web_mode = false;
    std::string data;
    render_settings settings;
    dimension unit_width{render_settings{}.unit_width, std::nullopt};
    dimension bar_height{render_settings{}.bar_height, std::nullopt};
    int dpi = 0;  // by -DPI; 0: none given
    std::string output_path;  // named by the last "-O"; empty: standard output
};

run_result rejected(std::string reason) { return {1, std::move(reason)}; }

// The thickest bearer bars drawn, in narrow bars: far more than any print needs.
constexpr long long max_bearer = 100;

// Walks the arguments in order; later options override earlier ones.
std::optional<run_result> walk(std::span<const std::string_view> arguments, bool cgi, run_state& state) {
    // The index also moves inside the loop, past the value an option takes, so a value is never
    // looked up as an option: in "-C39 -PNG" the text "-PNG" is the data.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const option* o = find_option(arguments[i]);
        if (!o) continue;  // anything that is no option is skipped
        std::string_view value;
        if (takes_value(o->kind)) {
            if (i + 1 == arguments.size()) return rejected("option " + std::string(o->name) + " needs a value");
            value = arguments[++i];
        }
        switch (o->kind) {
        // All three are replaced together, so nothing of an earlier data option survives: "-ITFC
        // 123 -C39 ABC" draws ABC in Code 39 without a check character.
        case option_kind::data:
            state.chosen = &symbology_row(o->chosen);
            state.check = o->check;
            state.data.assign(value);
            break;
        // Only read here; the range is checked after the walk, so "-W 9 -W 2" is accepted. The
        // options read as digits are judged at once: "-DPI 0 -DPI 300" is refused at its first
        // value.
        case option_kind::width_class:
            state.width_class = read_leading_integer(value);
            break;
        case option_kind::unit_width:
            if (!state.unit_width.read(value))
                return rejected("the unit width (-D) must be positive: pixels, or a length such as 0.33mm");
            break;
        case option_kind::bar_height:
            if (!state.bar_height.read(value))
                return rejected("the bar height (-H) must be positive: pixels, or a length such as 15mm");
            break;
        case option_kind::caption_font:
            state.settings.caption_font = read_leading_integer(value);
            break;
        case option_kind::quiet_zone: {
            // Digits only, so that a typing slip is not read as 0.
            const std::optional<long long> modules = read_digits(value, INT_MAX);
            if (!modules) return rejected("the quiet zone (-Q) must be a number of modules, 0 or more");
            state.settings.quiet_zone = static_cast<int>(*modules);
            break;
        }
        case option_kind::resolution: {
            const std::optional<long long> dpi = read_digits(value, INT_MAX);
            // Since 0 is refused here, state.dpi can keep 0 for "none given".
            if (!dpi || *dpi < 1 || *dpi > max_dpi)
                return rejected("the resolution (-DPI) must be 1 to " + std::to_string(max_dpi) + " dots per inch");
            state.dpi = static_cast<int>(*dpi);
            break;
        }
        case option_kind::bar_width_reduction: {
            const std::optional<long long> dots = read_digits(value, INT_MAX);
            if (!dots) return rejected("the bar width reduction (-BWR) must be a number of dots, 0 or more");
            state.settings.bar_width_reduction = static_cast<int>(*dots);
            break;
        }
        case option_kind::output_file:
            // The value has been taken already, so the path is passed over and not read as an
            // option.
            if (cgi) break;  // a web request never names a file
            // "-" is standard output, as for most tools.
            if (value == "-") {
                // Undoes an earlier path: "-O a.png -O -" writes to standard output, and the name
                // no longer picks the form.
                state.output_path.clear();
                break;
            }
            // Nothing is created yet: the image replaces the file only once it is whole.
            state.output_path.assign(value);
            break;
        case option_kind::web:
            state.web_mode = true;
            break;
        case option_kind::format:
            state.format = o->format;
            state.format_given = true;
            break;
        case option_kind::orientation:
            state.settings.orientation = o->orientation;
            break;
        case option_kind::retail:
            state.settings.draw_layout = true;
            break;
        case option_kind::bearer: {
            const std::optional<long long> thickness = read_digits(value, max_bearer + 1);
            if (!thickness || *thickness > max_bearer)
                return rejected("the bearer bars (-BEARER) must be 0 to " + std::to_string(max_bearer) + " modules thick");
            state.settings.frame = static_cast<int>(*thickness);
            break;
        }
        }
    }
    // An empty optional means that no argument was refused; what is absent, such as a symbology,
    // is left for the caller to refuse.
    return std::nullopt;
}

// Wraps a reason for the functions that return an image. The other fields stay at their defaults,
// and deliver looks at none of them after a nonzero status.
drawn_image refused_image(std::string reason) {
    drawn_image refusal;
    refusal.result = rejected(std::move(reason));
    return refusal;
}

// The image of the arguments, encoded whole in memory; nothing is written.
drawn_image draw_tokens(std::span<const std::string_view> arguments, bool cgi, long long pixel_cap,
                        bool check_output_file = true) {
    run_state state;
    state.web_mode = cgi;
    const auto refused = refused_image;
    if (auto walk_rejected = walk(arguments, cgi, state)) return refused(std::move(walk_rejected->reason));
    // Only the last -O counts, so only its file is judged.
    if (!state.output_path.empty() && check_output_file)
        if (std::string problem = output_file_problem(state.output_path); !problem.empty())
            return refused(std::move(problem));

    // For a query output_path is still empty here, so its form comes from an option or stays JPEG.
    // On a command line "-SVG -O a.png" writes SVG into a.png.
    if (!state.format_given)
        if (const std::optional<output_format> named = format_of_file_name(state.output_path)) state.format = *named;
    if (!state.chosen) return refused("no symbology option given");
    // A length asks for a resolution: the one given, or a label printer's.
    state.settings.dpi = state.dpi > 0                                                ? state.dpi
                         : state.unit_width.as_length || state.bar_height.as_length ? default_length_dpi
                                                                                    : 0;
    // Must follow the choice of dpi above and come before the tests for positive values and the
    // size check, which read the results in settings.
    state.settings.unit_width = state.unit_width.in_dots(state.settings.dpi);
    state.settings.bar_height = state.bar_height.in_dots(state.settings.dpi);
    if (state.width_class < 1 || state.width_class > width_class_count)
        return refused("the width class (-W) must be 1 to " + std::to_string(width_class_count));
    // Catches both 0 pixels, as from "-D 0", and a length that comes to no dots at this
    // resolution.
    if (state.settings.unit_width <= 0)
        return refused("the unit width (-D) must be positive: pixels, or a length such as 0.33mm");
    if (state.settings.bar_height <= 0)
        return refused("the bar height (-H) must be positive: pixels, or a length such as 15mm");

    // A check character alone would make a symbol that carries no data.
    if (state.data.empty()) return refused("the data is empty");
    const encode_result encoded = state.chosen->encode(state.data, state.check, state.width_class);
    if (!encoded.symbol) return refused(encoded.refusal);
    // Comes before render, so an oversized image is refused without being drawn. pixel_cap is the
    // caller's limit and has its own message, which names the number.
    switch (check_image_size(*encoded.symbol, state.settings, pixel_cap)) {
    case size_check::fits:
        break;
    case size_check::too_large:
        return refused("the image would be too large");
    case size_check::over_cap:
        return refused("the image would exceed the server's limit of " + std::to_string(pixel_cap) + " pixels");
    }
    // Needs the encoded symbol to know its narrowest bar: with 3 dots a reduction of 2 leaves 1
    // and passes, while 3 is refused.
    if (const int reduction = state.settings.bar_width_reduction; reduction > 0) {
        const long long narrowest = narrowest_bar(*encoded.symbol, state.settings);
        if (reduction >= narrowest)
            return refused("the bar width reduction (-BWR) must leave every bar a dot wide: the narrowest is " +
                           std::to_string(narrowest) + (narrowest == 1 ? " dot" : " dots"));
    }
    std::optional<std::string> bytes = render(*encoded.symbol, state.settings, state.format);
    if (!bytes) return refused("the image could not be encoded");
    return {{0, {}}, state.format, state.web_mode, std::move(*bytes), std::move(state.output_path)};
}


// Delivers a drawn image: to the file named by -O, replaced only once whole,
// or to standard output, after the header line in web mode.
run_result deliver(drawn_image drawn, std::FILE* standard_output) {
    // Comes before any write, so a refused run leaves an existing file as it was.
    if (drawn.result.exit_status != 0) return drawn.result;
    const std::string path = std::move(drawn.output_path);
    const std::string output = delivered_bytes(std::move(drawn));
    const bool written = path.empty() ? write_and_flush(standard_output, output) : write_output_file(path, output);
    if (!written) return rejected("the image could not be written");
    return {0, {}};
}

}  // namespace

// The header is put in front in one string, so it goes out in the same write as the image. Without
// web mode the bytes are moved out, so drawn.bytes must not be relied on afterwards.
std::string delivered_bytes(drawn_image&& drawn) {
    return drawn.web_mode ? content_type_header(drawn.format) + drawn.bytes : std::move(drawn.bytes);
}

// Data and output options also take a value, so they are singled out before takes_value is asked.
// An argument that is not in the table is none, just as walk skips it.
argument_role role_of_argument(std::string_view argument) {
    const option* o = find_option(argument);
    if (!o) return argument_role::none;
    if (o->kind == option_kind::data) return argument_role::data_option;
    if (o->kind == option_kind::output_file) return argument_role::output_option;
    return takes_value(o->kind) ? argument_role::value_option : argument_role::flag;
}

// The text starts right after the parenthesis, so no blank line comes first, and as a literal it
// outlives every view of it. It is kept by hand: a change to the options table or to a default
// needs one here too.
std::string_view usage_text() {
    return R"(usage: barimg -SYMBOLOGY data [options]    one barcode, no messages
       barimg --help | -h | --version | 'QUERY' (CGI: -JAN&4901234567894&-PNG)
       barimg --batch [FILE] [--jobs N] -SYMBOLOGY [options] -O '{n:6}.png'
                 one file a line, named by {n}, {n:6} (line number), {data}
Symbologies (-xxxC and -MSI10 to -MSI1110 add checks; -C11 C/K, -C11N none):
  -JAN -EAN -UPC -JANC digits[+NN|+NNNNN]  EAN-13 UPC-A EAN-8 UPC-E, add-on
  -ISBN -ISSN data[+add-on]  books, serials  -ITF14 -ITF14C digits  cartons
  -NW7 data        Codabar, start/stop a-d in the data  -I25 digits  2 of 5
  -C39 -C39C data  Code 39        -ITF -ITFC digits  Interleaved 2 of 5
  -C128A -C128B -C128C -C128AC -C128BC -C128CC data  Code 128 in one set
  -C128 data       Code 128, any bytes, shortest    -GS1 '(01)..(10)..' GS1-128
  -C93 data  Code 93  -C39A -C39AC data  full-ASCII Code 39  -PHARMA 3-131070
  -MSI -MSI10 -MSI1010 -MSI11 -MSI1110 digits  MSI   -C11 -C11N data  Code 11
  -W 1-6       width class (default 1)      -V1 -V2    vertical, up or down
  -D n|0.33mm  per module (default 1)       -H n|15mm  bar height (default 16)
  -DPI n       dots per inch (lengths: 300) -BWR n     bars n dots thinner
  -C 1-5       caption: 1 tiny, 2 small, 3 bold, 4 large, 5 giant; 0 none
  -RETAIL      EAN/UPC digits as on goods   -BEARER n  ITF-14 frame (default 5)
  -Q modules   white both ends (default 1 before, 2 after); 10 scans, 11 EAN-13
  -JPEG -JPG -PNG -PNG1 -SVG -PDF -EPS  (JPEG default)  -WEB  Content-type line
  -O file      write to file, replaced only once whole; - is standard output;
               .png .jpg .jpeg .svg .pdf .eps pick the form if no option does
Options match whole, any case; later ones win. Exit status 0 drawn, 1 refused.
)";
}

// BARIMG_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
std::string version_text() { return "barimg " BARIMG_VERSION "\n"; }

namespace {
// A failed write, such as to a full disk, becomes a rejection, so --help does not report success
// without its text.
run_result print_text(std::string_view text, std::FILE* standard_output) {
    if (!write_and_flush(standard_output, text))
        return rejected("the text could not be written");
    return {0, {}};
}
}  // namespace

// The second newline makes the blank line that ends the headers; the image bytes must follow it
// directly.
std::string content_type_header(output_format format) {
    return "Content-type: " + std::string(media_type(format)) + "\n\n";
}

drawn_image draw_arguments(std::span<const std::string_view> arguments, bool check_output_file) {
    return draw_tokens(arguments, false, max_image_pixels, check_output_file);
}

run_result run_arguments(std::span<const std::string_view> arguments, std::FILE* standard_output) {
    return deliver(draw_arguments(arguments), standard_output);
}

// An empty view may hold a null pointer, so fwrite is passed over for it. The flush matters
// because a buffered write can seem to succeed and fail only when the buffer is written out; after
// a short write it is not tried.
bool write_and_flush(std::FILE* stream, std::string_view bytes) {
    return (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()) &&
           std::fflush(stream) == 0;
}

// The query is taken by value because it is decoded in place and the tokens view into it. It must
// live until draw_tokens returns, whose result holds its own strings.
drawn_image draw_query(std::string query, long long pixel_cap) {
    // A NUL cannot pass in an argument, so a query that decodes to one is
    // refused rather than cut short there.
    if (!decode_query(query)) return refused_image("the query holds a NUL byte (%00)");
    const std::vector<std::string_view> tokens = split_query(query);
    // Looks at every token, so the word is refused in upper or lower case and even where it would
    // be an option's value.
    for (const std::string_view token : tokens)
        if (same_ignoring_case(token, batch_option))
            return refused_image("a web request draws one image: no " + std::string(batch_option));
    return draw_tokens(tokens, true, pixel_cap);
}

run_result run_query(std::string query, std::FILE* standard_output, long long pixel_cap) {
    return deliver(draw_query(std::move(query), pixel_cap), standard_output);
}

run_result run_main(int argc, const char* const* argv, std::FILE* standard_output, std::FILE* standard_error) {
    // Must come before the vector is built: with argc 0 the range from argv + 1 to argv + argc
    // would be invalid.
    if (argc <= 1) return rejected("no arguments");
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // The words below are compared exactly and count only when alone; in a longer command line
    // walk skips "--help". Any other single argument is a query, so its image comes after a
    // Content-type line.
    if (argc == 2) {
        const std::string_view only = argv[1];
        if (only == "--help" || only == "-h") return print_text(usage_text(), standard_output);
        if (only == "--version") return print_text(version_text(), standard_output);
        // Alone, --batch still says what it lacks, as with any other arguments.
        if (only != batch_option) return run_query(argv[1], standard_output, max_image_pixels);
    }
    // The subspan drops --batch itself; a lone --batch arrives here too and hands on an empty
    // span.
    if (arguments.front() == batch_option)
        return run_batch(std::span(arguments).subspan(1), standard_error);
    return run_arguments(arguments, standard_output);
}

}  // namespace barimg
