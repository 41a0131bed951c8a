#include "raster/output.hpp"

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace barimg {
namespace {

// gd's resolution in pixels per metre, as its own writers record it.
int pixels_per_metre(int dpi) { return static_cast<int>(dpi / 0.0254 + 0.5); }

struct png_sink {
    std::string bytes;
};

void append_png(png_structp png, png_bytep data, png_size_t length) {
    static_cast<png_sink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), length);
}
void flush_png(png_structp) {}
void ignore_png_warning(png_structp, png_const_charp) {}
[[noreturn]] void fail_png(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Whether two rows of the image hold the same indexes; the bars' rows all do.
bool same_row(gdImagePtr image, int a, int b) {
    return std::memcmp(image->pixels[a], image->pixels[b], static_cast<std::size_t>(gdImageSX(image))) == 0;
}

struct png_choice {
    bool up_filter;  // rows as differences to the row above ("Up"), else unfiltered
    int strategy;    // zlib's
    int mem_level;   // zlib's: its hash table has 2^(mem_level + 7) entries
};

// The bits per pixel of a palette of this many entries, as gd chooses them.
int bit_depth(int colours) { return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

// What one PNG is written from: plain pointers only, since libpng leaves
// write_png_rows by longjmp and nothing there may need destroying.
struct png_job {
    gdImagePtr image;
    int colours;
    png_choice choice;
    png_sink* sink;
    png_color* palette;     // `colours` entries
    png_byte* packed_row;   // a row's width, for the one-bit form
};

bool write_png_rows(const png_job& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_png, ignore_png_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    gdImagePtr image = job.image;
    const int width = gdImageSX(image), height = gdImageSY(image);
    const int depth = bit_depth(job.colours);
    png_set_write_fn(png, job.sink, append_png, flush_png);
    // Every index is in the palette by construction; the check costs a pass over each row.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, job.palette, job.colours);
    png_set_pHYs(png, info, static_cast<png_uint_32>(pixels_per_metre(gdImageResolutionX(image))),
                 static_cast<png_uint_32>(pixels_per_metre(gdImageResolutionY(image))), PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, job.choice.up_filter ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_set_compression_strategy(png, job.choice.strategy);
    png_set_compression_mem_level(png, job.choice.mem_level);
    png_write_info(png, info);
    if (depth < 8) png_set_packing(png);
    for (int y = 0; y < height; ++y) {
        png_bytep row = image->pixels[y];
        if (job.packed_row) {
            // Every bar and caption entry is black: any index but the background's is 1.
            if (y == 0 || !same_row(image, y, y - 1))
                for (int x = 0; x < width; ++x) job.packed_row[x] = row[x] != 0;
            row = job.packed_row;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// One palette PNG of the image with gd's palette, bit depth and chunks
// (IHDR, PLTE, pHYs, IDAT, IEND); `colours` palette entries are written.
std::optional<std::string> write_png(gdImagePtr image, int colours, png_choice choice) {
    std::vector<png_color> palette(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(image->red[i]),
                                                static_cast<png_byte>(image->green[i]),
                                                static_cast<png_byte>(image->blue[i])};
    std::vector<png_byte> packed_row(colours == 2 ? static_cast<std::size_t>(gdImageSX(image)) : 0);
    png_sink sink;
    if (!write_png_rows({image, colours, choice, &sink, palette.data(), colours == 2 ? packed_row.data() : nullptr}))
        return std::nullopt;
    return std::optional<std::string>(std::move(sink.bytes));
}

// Rows alike below the first: the bar rows of a horizontal symbol.
int repeated_rows(gdImagePtr image) {
    int repeated = 0;
    for (int y = 1; y < gdImageSY(image); ++y) repeated += same_row(image, y, y - 1);
    return repeated;
}

std::optional<std::string> encode_png(gdImagePtr image, int colours) {
    // Unfiltered with zlib's default strategy is what gd writes, and the
    // smaller form for small and narrow images. The rows of a tall symbol of
    // long rows shrink far more, and faster, as differences to the row above
    // ("Up", all zero in the bars) matched as runs: a run's distance costs no
    // extra bits, a whole row's does. Below 512 bytes a row, Up's filter
    // byte and the shorter matches lose that gain.
    // Run matching uses no hash, but zlib still slides one as it goes: a
    // smaller one saves a fifth of the time for a percent of the size.
    const png_choice gd_choice{false, Z_DEFAULT_STRATEGY, 8}, rows_choice{true, Z_RLE, 6};
    const long long row_bytes = (static_cast<long long>(gdImageSX(image)) * bit_depth(colours) + 7) / 8;
    const bool tall = row_bytes >= 512 && repeated_rows(image) >= 64;
    return write_png(image, colours, tall ? rows_choice : gd_choice);
}

struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void fail_jpeg(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<jpeg_failure*>(cinfo->err)->jump, 1);
}
void ignore_jpeg_message(j_common_ptr) {}

// What one JPEG is written from: plain pointers only, since libjpeg leaves
// write_jpeg_rows by longjmp.
struct jpeg_job {
    gdImagePtr image;
    JSAMPLE* rgb;          // a row's width of RGB samples
    const char* comment;
    unsigned comment_length;
    unsigned char** buffer;
    unsigned long* size;
};

bool write_jpeg_rows(const jpeg_job& job) {
    jpeg_compress_struct cinfo{};
    jpeg_failure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = fail_jpeg;
    failure.manager.output_message = ignore_jpeg_message;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    gdImagePtr image = job.image;
    const int width = gdImageSX(image), height = gdImageSY(image);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, job.buffer, job.size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = static_cast<UINT16>(gdImageResolutionX(image));
    cinfo.Y_density = static_cast<UINT16>(gdImageResolutionY(image));
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(job.comment), job.comment_length);
    for (int y = 0; y < height; ++y) {
        if (y == 0 || !same_row(image, y, y - 1))
            for (int x = 0; x < width; ++x) {
                const int index = image->pixels[y][x];
                job.rgb[3 * x] = static_cast<JSAMPLE>(image->red[index]);
                job.rgb[3 * x + 1] = static_cast<JSAMPLE>(image->green[index]);
                job.rgb[3 * x + 2] = static_cast<JSAMPLE>(image->blue[index]);
            }
        JSAMPROW row = job.rgb;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// A baseline JPEG at libjpeg's default quality with gd's JFIF density and
// comment, fed RGB rows made from the palette once per distinct row.
std::optional<std::string> encode_jpeg(gdImagePtr image) {
    std::vector<JSAMPLE> rgb(static_cast<std::size_t>(gdImageSX(image)) * 3);
    // gd's comment, naming the libjpeg version as gd does.
    static const std::string comment =
        "CREATOR: gd-jpeg v1.0 (using IJG JPEG v" + std::to_string(JPEG_LIB_VERSION) + "), default quality\n";
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = write_jpeg_rows(
        {image, rgb.data(), comment.data(), static_cast<unsigned>(comment.size()), &buffer, &size});
    std::optional<std::string> bytes;
    if (written) bytes.emplace(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

}  // namespace

std::optional<std::string> encode_image(gdImagePtr image, output_format format) {
    switch (format) {
    case output_format::jpeg:
        return encode_jpeg(image);
    case output_format::png1:
        return encode_png(image, 2);
    case output_format::png:
        return encode_png(image, gdImageColorsTotal(image));
    case output_format::svg:
        break;
    }
    return std::nullopt;
}

}  // namespace barimg
