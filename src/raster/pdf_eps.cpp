#include "raster/pdf_eps.hpp"

#include <vector>

#include "raster/latin1_glyphs.hpp"
#include "raster/vector.hpp"

namespace barimg {
namespace {

// Both forms draw in pixels, scaled to points (72 an inch) once, with y
// running up from the bottom edge as in PostScript's default space. Their
// size in points: whole at 72 dpi, otherwise just below the exact value.
std::string points(long long pixels, int dpi) {
    return dpi == 72 ? std::to_string(pixels) : decimal_below(pixels * 72, dpi, 6);
}

// x y width height of a filled rectangle, turned to the bottom-up space of
// an image `height` high. PostScript and PDF paint every device pixel a
// shape touches, and a scale of 72 / dpi is seldom exact in a reader's
// floating point: an edge that lands a hair past a pixel boundary would take
// the whole next pixel. Inset by 1/64 pixel on every side (exact in decimal
// and binary alike), each rectangle covers exactly the raster's pixels.
void append_rect(std::string& out, const pixel_rect& r, long long height) {
    out += decimal(r.x * 64 + 1, 64, 6);
    out += ' ';
    out += decimal((height - r.y - r.height) * 64 + 1, 64, 6);
    out += ' ';
    out += decimal(r.width * 32 - 1, 32, 6);
    out += ' ';
    out += decimal(r.height * 32 - 1, 32, 6);
}

// The matrix that maps Courier at size 1 onto the caption's place: its
// advance of 0.6 em stretched to the gd font's character width and its em
// to the glyph height; turned a quarter left for an upward caption.
struct text_matrix {
    std::string linear;  // "a b c d"
    std::string origin;  // "e f": the baseline's start
};
// Courier's accents and descenders fit in an em of the glyph height with
// the baseline four fifths down, as gd's glyphs sit in their cells.
text_matrix place_text(const caption_placement& c, long long height) {
    const std::string advance = decimal(c.char_width * 5, 3, 4);
    const std::string em = std::to_string(c.glyph_height);
    const auto [x, y] = baseline_start(c, (c.glyph_height * 4 + 2) / 5 * 10);
    return {c.up ? "0 " + advance + " -" + em + " 0" : advance + " 0 0 " + em,
            decimal(x, 10, 1) + ' ' + decimal(height * 10 - y, 10, 1)};
}

// The caption's bytes as the font shows them: the bytes no caption font has
// a glyph for (controls, 0x7F to 0x9F, which WinAnsiEncoding would show as
// other signs) as spaces, the blank cells the raster draws.
std::string shown_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (!has_glyph(byte)) c = ' ';
    }
    return out;
}

// The numbers of the one page's objects, in file order.
enum pdf_object { catalog = 1, pages, page, contents, font };

}  // namespace

std::string postscript_string(std::string_view bytes) {
    std::string out = "(";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7e) {
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += c;
        }
    }
    out += ')';
    return out;
}

std::string render_pdf(const encoded_symbol& symbol, const render_settings& settings) {
    const symbol_geometry g = *symbol_layout(symbol, settings);
    const int dpi = vector_dpi(settings);
    const std::vector<caption_placement> captions = place_captions(symbol, settings, g);

    std::string content;
    if (dpi != 72) content += decimal(72, dpi, 10) + " 0 0 " + decimal(72, dpi, 10) + " 0 0 cm\n";
    content += "1 g ";
    append_rect(content, {0, 0, g.width, g.height}, g.height);
    content += " re f\n0 g\n";
    for_each_bar_rect(symbol, settings, g, [&](const pixel_rect& r) {
        append_rect(content, r, g.height);
        content += " re\n";
    });
    content += "f\n";
    for (const caption_placement& caption : captions) {
        const text_matrix text = place_text(caption, g.height);
        content += "BT /F1 1 Tf " + text.linear + ' ' + text.origin + " Tm " +
                   postscript_string(shown_text(caption.text)) + " Tj ET\n";
    }

    // The objects in order, each one's offset kept for the cross-reference table.
    // Every byte is 7-bit text, so the file needs no comment of binary bytes after the header.
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](pdf_object number, const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const auto ref = [](pdf_object number) { return std::to_string(number) + " 0 R"; };
    object(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    object(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    object(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + points(g.width, dpi) + ' ' +
                     points(g.height, dpi) + "] /Resources << " +
                     (!captions.empty() ? "/Font << /F1 " + ref(font) + " >> " : std::string()) + ">> /Contents " +
                     ref(contents) + " >>");
    object(contents, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    // Courier is one of the 14 standard fonts every reader has; WinAnsiEncoding
    // maps the bytes 160 to 255 as ISO 8859-1 does.
    if (!captions.empty()) object(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");

    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root " + ref(catalog) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string render_eps(const encoded_symbol& symbol, const render_settings& settings) {
    const symbol_geometry g = *symbol_layout(symbol, settings);
    const int dpi = vector_dpi(settings);
    // The BoundingBox takes whole points, enclosing the image; HiResBoundingBox is exact.
    const auto whole_points = [&](long long pixels) { return std::to_string((pixels * 72 + dpi - 1) / dpi); };

    std::string out = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + whole_points(g.width) + ' ' +
                      whole_points(g.height) + "\n%%HiResBoundingBox: 0 0 " + points(g.width, dpi) + ' ' +
                      points(g.height, dpi) + "\n%%Creator: barimg\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n";
    if (dpi != 72) out += "72 " + std::to_string(dpi) + " div dup scale\n";
    out += "1 setgray ";
    append_rect(out, {0, 0, g.width, g.height}, g.height);
    out += " rectfill\n0 setgray\n";
    for_each_bar_rect(symbol, settings, g, [&](const pixel_rect& r) {
        append_rect(out, r, g.height);
        out += " rectfill\n";
    });
    const std::vector<caption_placement> captions = place_captions(symbol, settings, g);
    if (!captions.empty())
        // Courier re-encoded with ISO 8859-1, as the bytes 160 to 255 of a caption are meant.
        out += "/Courier findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
               "/Encoding ISOLatin1Encoding def currentdict end /Courier-ISOLatin1 exch definefont pop\n";
    for (const caption_placement& caption : captions) {
        const text_matrix text = place_text(caption, g.height);
        out += "/Courier-ISOLatin1 findfont [" + text.linear + " 0 0] makefont setfont\n" + text.origin + " moveto " +
               postscript_string(shown_text(caption.text)) + " show\n";
    }
    out += "showpage\n%%EOF\n";
    return out;
}

}  // namespace barimg
