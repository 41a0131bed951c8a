#include "raster/svg.hpp"

#include <algorithm>

#include "raster/caption_fonts.hpp"

namespace barimg {
namespace {

void append_number(std::string& out, long long n) { out += std::to_string(n); }

void append_rect(std::string& out, long long x, long long y, long long width, long long height) {
    out += "<rect x=\"";
    append_number(out, x);
    out += "\" y=\"";
    append_number(out, y);
    out += "\" width=\"";
    append_number(out, width);
    out += "\" height=\"";
    append_number(out, height);
    out += "\"/>";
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
            if (byte < 0x20) {
                out += "\xEF\xBF\xBD";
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
    const long long length = g.length;
    // The raster's bars reach line bar_height, which lies outside an image without a caption band.
    const long long bar = std::min<long long>(settings.bar_height + 1, g.breadth);

    std::string out;
    out.reserve(400 + symbol.modules.size() * 12);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_number(out, g.width);
    out += "\" height=\"";
    append_number(out, g.height);
    out += "\" viewBox=\"0 0 ";
    append_number(out, g.width);
    out += ' ';
    append_number(out, g.height);
    out += "\" shape-rendering=\"crispEdges\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n<g fill=\"#000\">";

    // The runs of render_barcode, at the pixels its rectangles cover.
    const long long offset = bottom_up_offset(settings);
    for_each_dark_run(symbol.modules, g, [&](long long position, long long run) {
        switch (settings.orientation) {
        case 1: append_rect(out, 0, length - position - run + 1 - offset, bar, run); break;
        case 2: append_rect(out, 0, position, bar, run); break;
        default: append_rect(out, position, 0, run, bar); break;
        }
    });
    out += "</g>\n";

    if (const caption_metrics* caption = caption_for(settings.caption_font)) {
        const long long text_width = static_cast<long long>(symbol.caption.size()) * caption->char_width;
        // gd places a glyph's top at the band's start; a monospace font of
        // the glyph's height has its baseline about four fifths down.
        const long long top = settings.bar_height + 2;
        const long long baseline = top + (caption->glyph_height * 4 + 2) / 5;
        out += "<text font-family=\"monospace\" font-size=\"";
        append_number(out, caption->glyph_height);
        out += "\" textLength=\"";
        append_number(out, text_width);
        out += "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"#000\" ";
        if (settings.orientation == 0) {
            out += "x=\"";
            append_number(out, (length - text_width) / 2);
            out += "\" y=\"";
            append_number(out, baseline);
            out += "\">";
        } else {
            // Read from bottom to top, the glyphs' tops toward the bars, as gdImageStringUp draws.
            out += "transform=\"translate(";
            append_number(out, baseline);
            out += ' ';
            append_number(out, length / 2 + text_width / 2);
            out += ") rotate(-90)\">";
        }
        out += xml_text(symbol.caption);
        out += "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace barimg
