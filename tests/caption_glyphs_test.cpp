// Caption glyphs as a user sees them in the PNG: printable ASCII exactly as
// gd's fonts draw it, bytes 0xA0 to 0xFF as ISO 8859-1 rather than gd's ISO
// 8859-2, and the bytes without a glyph as blank cells, as the SVG writes them.
#include <gtest/gtest.h>

#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <string>
#include <vector>

#include "support/images.hpp"
#include "support/program.hpp"

namespace {

using namespace barimg_test;

gdFontPtr gd_font(int number) {
    switch (number) {
    case 1: return gdFontGetTiny();
    case 2: return gdFontGetSmall();
    case 3: return gdFontGetMediumBold();
    case 4: return gdFontGetLarge();
    default: return gdFontGetGiant();
    }
}

constexpr int bar_height = 4;

// The caption band of `data` drawn by -C128 (whose caption is the data) in
// a font, as rows of '0' and '1', from the caption's first column on.
std::vector<std::string> caption_band(const std::string& data, int font) {
    const program_run run = run_barimg({"-C128", data, "-C", std::to_string(font), "-H", std::to_string(bar_height), "-PNG"});
    EXPECT_EQ(run.exit_status, 0);
    const barimg::image_ptr image = load_image(run.out);
    if (!image) return {};
    const int width = gdImageSX(image.get());
    const int text_width = static_cast<int>(data.size()) * gd_font(font)->w;
    std::vector<std::string> rows;
    for (int y = bar_height + 2; y < gdImageSY(image.get()); ++y)
        rows.push_back(sample_line(image.get(), (width - text_width) / 2, y, 1, 0, text_width));
    return rows;
}

// The same band as gdImageString draws the bytes.
std::vector<std::string> gd_band(const std::string& data, int font, std::size_t rows) {
    gdFontPtr f = gd_font(font);
    const int width = static_cast<int>(data.size()) * f->w;
    barimg::image_ptr image(gdImageCreate(width, f->h));
    gdImageColorAllocate(image.get(), 255, 255, 255);
    gdImageString(image.get(), f, 0, 0, reinterpret_cast<unsigned char*>(const_cast<char*>(data.c_str())),
                  gdImageColorAllocate(image.get(), 0, 0, 0));
    std::vector<std::string> out;
    for (std::size_t y = 0; y < rows; ++y) out.push_back(sample_line(image.get(), 0, static_cast<int>(y), 1, 0, width));
    return out;
}

TEST(caption_glyphs, printable_ascii_is_exactly_gds) {
    std::string ascii;
    for (int c = 0x20; c < 0x7F; ++c) ascii += static_cast<char>(c);
    for (int font = 1; font <= 5; ++font)
        for (const std::string& part : {ascii.substr(0, 48), ascii.substr(48)}) {
            const std::vector<std::string> drawn = caption_band(part, font);
            EXPECT_EQ(drawn, gd_band(part, font, drawn.size())) << "font " << font;
        }
}

// The bytes whose ISO 8859-1 character differs from gd's ISO 8859-2 one
// (è č, ñ ń, æ ć, £ Ł, À Ŕ, Õ Ő, ...), and those the two share (É, Ä, ß, ...).
const std::string differing = "\xA1\xA2\xA3\xA5\xA6\xA9\xAA\xAB\xAC\xAE\xAF\xB1\xB2\xB3\xB5\xB6\xB7\xB9\xBA\xBB\xBC"
                              "\xBD\xBE\xBF\xC0\xC3\xC5\xC6\xC8\xCA\xCC\xCF\xD0\xD1\xD2\xD5\xD8\xD9\xDB\xDE\xE0\xE3"
                              "\xE5\xE6\xE8\xEA\xEC\xEF\xF0\xF1\xF2\xF5\xF8\xF9\xFB\xFE\xFF";

TEST(caption_glyphs, latin1_letters_are_not_gds_latin2_ones) {
    ASSERT_EQ(differing.size(), 57u);
    for (int font = 1; font <= 5; ++font) {
        const int w = gd_font(font)->w;
        for (std::size_t at = 0; at < differing.size(); at += 19) {
            const std::string part = differing.substr(at, 19);
            const std::vector<std::string> drawn = caption_band(part, font), gd = gd_band(part, font, drawn.size());
            ASSERT_EQ(drawn.size(), gd.size());
            for (std::size_t i = 0; i < part.size(); ++i) {
                bool same = true, blank = true;
                for (std::size_t y = 0; y < drawn.size(); ++y) {
                    same = same && drawn[y].substr(i * w, w) == gd[y].substr(i * w, w);
                    blank = blank && drawn[y].substr(i * w, w).find('1') == std::string::npos;
                }
                // Đ and Ð share a shape; every other one is another character.
                if (part[i] != '\xD0') {
                    EXPECT_FALSE(same) << "font " << font << " byte " << int(static_cast<unsigned char>(part[i]));
                }
                EXPECT_FALSE(blank) << "font " << font << " byte " << int(static_cast<unsigned char>(part[i]));
            }
        }
    }
}

TEST(caption_glyphs, bytes_without_a_glyph_are_blank_cells) {
    for (int font = 1; font <= 5; ++font) {
        // Each of these is drawn as the space it stands beside.
        const std::vector<std::string> spaces = caption_band("A  B  C", font);
        EXPECT_EQ(caption_band("A\x01\x1f" "B\x7f\x9f" "C", font), spaces) << font;
        EXPECT_EQ(caption_band("A\x85\x90" "B\x8a\x80" "C", font), spaces) << font;
    }
}

TEST(caption_glyphs, svg_writes_the_same_characters) {
    const program_run svg = run_barimg({"-C128", "\xE8\x01\xF1\x7F\xC0", "-SVG", "-C", "2"});
    ASSERT_EQ(svg.exit_status, 0);
    // è, a no-break space for each byte without a glyph, ñ, À.
    EXPECT_NE(svg.out.find(">\xC3\xA8\xC2\xA0\xC3\xB1\xC2\xA0\xC3\x80</text>"), std::string::npos);
}

TEST(caption_glyphs, page_forms_show_blank_cells_as_spaces) {
    // PDF's WinAnsiEncoding would show 0x80 to 0x9F as other signs.
    for (const char* form : {"-PDF", "-EPS"}) {
        const program_run run = run_barimg({"-C128", "A\x01" "B\x85\xE9", form, "-C", "2"});
        ASSERT_EQ(run.exit_status, 0);
        EXPECT_NE(run.out.find("(A B \\351)"), std::string::npos) << form;
    }
}

}  // namespace
