/*
 * Turns encoded images into values a test can compare: header fields, a hash, the first
 * difference, a row of dark and light, or a decoder's text. load_image picks gd's reader by
 * signature and the functions that take encoded bytes and need pixels go through it, while
 * read_png_header reads the bytes directly. decode repaints the image on a white margin, writes it
 * to a scratch file and runs an external program on it.
 */
#include "support/images.hpp"

#include <cstdint>

#include "support/program.hpp"

namespace barimg_test {
namespace {

// The bytes pass through unsigned char because a plain char may be signed, and 0x89 would then
// spread its sign over the higher bits. The caller makes sure that four bytes are there.
std::uint32_t be32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// rfind from position 0 can match only at the very start, so the rest of the data is not searched.
bool is_png(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// Only the end is trimmed; line breaks between several readings stay.
std::string trim_line_ends(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::optional<png_header> read_png_header(const std::string& bytes) {
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk (length, type, 13 data
    // bytes, CRC), so the fixed offsets below are all in range.
    if (!is_png(bytes) || bytes.size() < 33) return std::nullopt;
    png_header h;
    h.width = static_cast<int>(be32(bytes, 16));
    h.height = static_cast<int>(be32(bytes, 20));
    h.bit_depth = static_cast<unsigned char>(bytes[24]);
    h.colour_type = static_cast<unsigned char>(bytes[25]);
    h.interlace = static_cast<unsigned char>(bytes[28]);
    // Walk the chunks after IHDR for the palette and any transparency.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = be32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        // Three bytes a colour: a chunk of 768 bytes is a palette of 256.
        if (type == "PLTE") h.palette_entries = static_cast<int>(length / 3);
        if (type == "tRNS") h.has_transparency = true;
        if (type == "IEND") break;
        // Length, type and CRC add 12 bytes to the data: IHDR at 8 with 13 data bytes puts the
        // next chunk at 33.
        at += 12 + length;
    }
    return h;
}

// gd takes a pointer to non-const data but only reads from it, hence the cast.
barimg::image_ptr load_image(const std::string& bytes) {
    auto* data = const_cast<char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    if (is_png(bytes)) return barimg::image_ptr(gdImageCreateFromPngPtr(size, data));
    if (bytes.rfind("\xff\xd8", 0) == 0) return barimg::image_ptr(gdImageCreateFromJpegPtr(size, data));
    return nullptr;
}

std::string pixel_difference(const std::string& a_bytes, const std::string& b_bytes) {
    const barimg::image_ptr a = load_image(a_bytes), b = load_image(b_bytes);
    if (!a || !b) return "an image does not load";
    if (gdImageSX(a.get()) != gdImageSX(b.get()) || gdImageSY(a.get()) != gdImageSY(b.get()))
        return "sizes differ: " + std::to_string(gdImageSX(a.get())) + "x" + std::to_string(gdImageSY(a.get())) +
               " and " + std::to_string(gdImageSX(b.get())) + "x" + std::to_string(gdImageSY(b.get()));
    for (int y = 0; y < gdImageSY(a.get()); ++y)
        for (int x = 0; x < gdImageSX(a.get()); ++x) {
            // gd resolves palette indexes to colours here, so a palette image and a true-colour
            // one can compare equal. The value includes gd's alpha, which pixel_hash masks out.
            const int pa = gdImageGetTrueColorPixel(a.get(), x, y), pb = gdImageGetTrueColorPixel(b.get(), x, y);
            if (pa != pb) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
        }
    return {};
}

std::string pixel_hash(const std::string& bytes) {
    const barimg::image_ptr image = load_image(bytes);
    if (!image) return {};
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < gdImageSY(image.get()); ++y)
        for (int x = 0; x < gdImageSX(image.get()); ++x) {
            // The 24-bit colour is mixed in as one step, not byte by byte. Hashes kept from
            // earlier runs match only as long as this and the pixel order stay as they are.
            hash ^= static_cast<std::uint64_t>(gdImageGetTrueColorPixel(image.get(), x, y) & 0xffffff);
            hash *= 1099511628211ull;
        }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text) + " " + std::to_string(gdImageSX(image.get())) + " " +
           std::to_string(gdImageSY(image.get()));
}

// Compares the mean of the three channels with 128 without dividing: a sum of 383 is dark, 384 is
// light. The gd macros accept palette indexes and true colours alike.
bool is_dark(gdImagePtr image, int x, int y) {
    const int pixel = gdImageGetPixel(image, x, y);
    const int red = gdImageRed(image, pixel), green = gdImageGreen(image, pixel), blue = gdImageBlue(image, pixel);
    return red + green + blue < 3 * 128;
}

std::string sample_line(gdImagePtr image, int x, int y, int dx, int dy, int count) {
    std::string line;
    for (int i = 0; i < count; ++i, x += dx, y += dy) line += is_dark(image, x, y) ? '1' : '0';
    return line;
}

const char* decoder_name(decoder d) { return d == decoder::zbar ? "zbarimg" : "ZXingReader"; }

std::string decode(decoder d, const std::string& image_bytes, int quiet_zone) {
    const barimg::image_ptr image = load_image(image_bytes);
    if (!image) return {};
    const int width = gdImageSX(image.get()), height = gdImageSY(image.get());
    // A new true-colour image starts out black, so the whole area is painted white before the
    // copy. An image 100 wide with a quiet zone of 20 becomes 140 wide.
    barimg::image_ptr padded(gdImageCreateTrueColor(width + 2 * quiet_zone, height + 2 * quiet_zone));
    gdImageFilledRectangle(padded.get(), 0, 0, gdImageSX(padded.get()), gdImageSY(padded.get()),
                           gdTrueColor(255, 255, 255));
    gdImageCopy(padded.get(), image.get(), quiet_zone, quiet_zone, 0, 0, width, height);
    int size = 0;
    void* png = gdImagePngPtr(padded.get(), &size);
    scratch_dir dir;
    const std::string path = dir.path("padded.png");
    write_file(path, std::string(static_cast<const char*>(png), static_cast<std::size_t>(size)));
    // gd allocated the buffer, so gd must free it; the bytes are in the file by now.
    gdFree(png);

    // The exit status is not looked at: a decoder that finds nothing shows as empty output.
    if (d == decoder::zbar)
        return trim_line_ends(
            run_program("zbarimg", {"--quiet", "--raw", "-Supca.enable=1", "-Supce.enable=1", path}).out);
    return trim_line_ends(run_program("ZXingReader", {"-bytes", path}).out);
}

// Strips one reading after another from the front and accepts if nothing is left. With main 123
// and add-on 45, "123 45123" shrinks to "123" and then to nothing, while "1234" leaves "4" and
// fails. An empty main is kept out of the loop, where it would match forever without removing
// anything.
bool reads_main_symbol(const std::string& reading, const std::string& main, const std::string& addon) {
    std::string rest = reading;
    while (!main.empty() && rest.starts_with(main)) {
        rest.erase(0, main.size());
        if (!addon.empty() && rest.starts_with(" " + addon)) rest.erase(0, 1 + addon.size());
    }
    return !reading.empty() && rest.empty();
}

}  // namespace barimg_test
