#include "raster/svg.hpp"

#include "raster/latin1_glyphs.hpp"
#include "raster/vector.hpp"

namespace barimg {
namespace {

void append_number(std::string& out, long long n) { out += std::to_string(n); }

void append_rect(std::string& out, const pixel_rect& r) {
    out += "<rect x=\"";
    append_number(out, r.x);
    out += "\" y=\"";
    append_number(out, r.y);
    out += "\" width=\"";
    append_number(out, r.width);
    out += "\" height=\"";
    append_number(out, r.height);
    out += "\"/>";
}

// A side in pixels, or, at a resolution, in millimetres (25.4 an inch), a
// hundredth of a micrometre short: rendered at that resolution, the pixels again.
void append_size(std::string& out, long long pixels, int dpi) {
    if (dpi <= 0) return append_number(out, pixels);
    out += decimal_below(pixels * 254, 10LL * dpi, 5);
    out += "mm";
}

}  // namespace

std::string xml_text(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (!has_glyph(byte)) {
                out += "\xC2\xA0";  // no glyph: a blank cell, as the raster draws it
            } else if (byte < 0x80) {
                out += c;
            } else {
                out += static_cast<char>(0xC0 | (byte >> 6));
                out += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
    }
    return out;
}

std::string render_svg(const encoded_symbol& symbol, const render_settings& settings) {
    const symbol_geometry g = *symbol_layout(symbol, settings);

    std::string out;
    out.reserve(400 + symbol.modules.size() * 12);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_size(out, g.width, settings.dpi);
    out += "\" height=\"";
    append_size(out, g.height, settings.dpi);
    out += "\" viewBox=\"0 0 ";
    append_number(out, g.width);
    out += ' ';
    append_number(out, g.height);
    out += "\" shape-rendering=\"crispEdges\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n<g fill=\"#000\">";
    for_each_bar_rect(symbol, settings, g, [&](const pixel_rect& r) { append_rect(out, r); });
    out += "</g>\n";

    for (const caption_placement& caption : place_captions(symbol, settings, g)) {
        // A monospace font's accented capitals reach about 0.95 em above the
        // baseline and its descenders about 0.25 em below, so 1.2 em must fit
        // in the room the text has: the size is the room / 1.2 (in tenths of
        // a pixel), the baseline 0.95 em below the top.
        const long long size = caption.room * 100 / 12;
        const auto [x, y] = baseline_start(caption, (size * 95 + 50) / 100);
        out += "<text font-family=\"monospace\" font-size=\"";
        out += decimal(size, 10, 1);
        out += "\" textLength=\"";
        append_number(out, caption.text_width);
        out += "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"#000\" ";
        if (!caption.up) {
            out += "x=\"";
            out += decimal(x, 10, 1);
            out += "\" y=\"";
            out += decimal(y, 10, 1);
            out += "\">";
        } else {
            out += "transform=\"translate(";
            out += decimal(x, 10, 1);
            out += ' ';
            out += decimal(y, 10, 1);
            out += ") rotate(-90)\">";
        }
        out += xml_text(caption.text);
        out += "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace barimg
