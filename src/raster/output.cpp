#include "raster/output.hpp"

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <algorithm>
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

// The bits per pixel of a palette of this many entries, as gd chooses them.
int bit_depth(int colours) { return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

// What one PNG is written from: plain pointers only, since libpng leaves
// write_png_rows by longjmp and nothing there may need destroying.
struct png_job {
    gdImagePtr image;
    int colours;
    png_sink* sink;
    png_color* palette;     // `colours` entries
    const png_byte* idat;   // the image data already compressed, if not null
    std::size_t idat_size;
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
    // gd's settings: rows unfiltered, zlib's default level and strategy.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (job.idat) {
        // The chunks are written as libpng would, IHDR to IEND, around the data made below.
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), job.idat, job.idat_size);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        png_destroy_write_struct(&png, &info);
        return true;
    }
    if (depth < 8) png_set_packing(png);
    for (int y = 0; y < height; ++y) png_write_row(png, image->pixels[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// One palette PNG of the image with gd's palette, bit depth and chunks
// (IHDR, PLTE, pHYs, IDAT, IEND); `colours` palette entries are written.
std::optional<std::string> write_png(gdImagePtr image, int colours, const std::string* idat = nullptr) {
    std::vector<png_color> palette(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(image->red[i]),
                                                static_cast<png_byte>(image->green[i]),
                                                static_cast<png_byte>(image->blue[i])};
    png_sink sink;
    const png_job job{image,
                      colours,
                      &sink,
                      palette.data(),
                      idat ? reinterpret_cast<const png_byte*>(idat->data()) : nullptr,
                      idat ? idat->size() : 0};
    if (!write_png_rows(job)) return std::nullopt;
    return std::optional<std::string>(std::move(sink.bytes));
}

// Whether at least `count` rows repeat the row above, as the bar rows of a
// horizontal symbol do; it stops looking once they are found.
bool rows_repeat(gdImagePtr image, int count) {
    for (int y = 1; y < gdImageSY(image) && count > 0; ++y) count -= same_row(image, y, y - 1);
    return count <= 0;
}

// How the rows that repeat the row above are coded.
enum class row_coding {
    // Filtered "Up", so all zero, and matched as runs (Z_RLE). A long run of
    // them is compressed once, K rows at a time between two full flushes
    // (which end every back reference), and that piece is then repeated as
    // often as the run needs: a decoder reads each copy as it reads the
    // first, and the check value is put together with adler32_combine.
    up_runs,
    // Unfiltered, with zlib's default strategy and memory: the stream gd's
    // writer makes, whose matches reach back a whole row.
    unfiltered,
};

// The zlib stream of an image's data, each distinct row packed once.
class repeated_rows_stream {
public:
    // Run matching uses no hash, but zlib still slides one as it goes: a
    // smaller one (memLevel 6) saves a fifth of the time for a percent of the size.
    explicit repeated_rows_stream(row_coding coding) {
        const bool runs = coding == row_coding::up_runs;
        ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, runs ? 6 : 8,
                           runs ? Z_RLE : Z_DEFAULT_STRATEGY) == Z_OK;
        out_ = "\x78\x9c";  // a 32K window, default level: what a zlib stream begins with
    }
    ~repeated_rows_stream() { deflateEnd(&z_); }
    repeated_rows_stream(const repeated_rows_stream&) = delete;
    repeated_rows_stream& operator=(const repeated_rows_stream&) = delete;

    void add(const std::vector<Bytef>& data, long long times = 1) {
        if (times <= 0) return;
        const uLong data_adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
        for (long long i = 0; i < times; ++i) {
            compress(data.data(), data.size(), Z_NO_FLUSH);
            adler_ = adler32_combine(adler_, data_adler, static_cast<z_off_t>(data.size()));
        }
    }

    void add_run(const std::vector<Bytef>& row, long long rows) {
        const long long per_piece = std::max<long long>(1, std::min<long long>(rows, 65536 / static_cast<long long>(row.size())));
        if (rows < 2 * per_piece) return add(row, rows);
        compress(nullptr, 0, Z_FULL_FLUSH);
        const std::size_t start = out_.size();
        const uLong row_adler = adler32(adler32(0, nullptr, 0), row.data(), static_cast<uInt>(row.size()));
        uLong piece_adler = row_adler;
        for (long long i = 0; i < per_piece; ++i) compress(row.data(), row.size(), Z_NO_FLUSH);
        for (long long i = 1; i < per_piece; ++i)
            piece_adler = adler32_combine(piece_adler, row_adler, static_cast<z_off_t>(row.size()));
        compress(nullptr, 0, Z_FULL_FLUSH);
        const std::string piece = out_.substr(start);
        const auto piece_length = static_cast<z_off_t>(per_piece * static_cast<long long>(row.size()));
        const long long pieces = rows / per_piece;
        adler_ = adler32_combine(adler_, piece_adler, piece_length);
        out_.reserve(out_.size() + piece.size() * static_cast<std::size_t>(pieces - 1));
        for (long long i = 1; i < pieces; ++i) {
            out_ += piece;
            adler_ = adler32_combine(adler_, piece_adler, piece_length);
        }
        add(row, rows - pieces * per_piece);
    }

    std::optional<std::string> finish() {
        compress(nullptr, 0, Z_FINISH);
        if (!ok_) return std::nullopt;
        for (int shift = 24; shift >= 0; shift -= 8) out_ += static_cast<char>((adler_ >> shift) & 0xff);
        return std::move(out_);
    }

private:
    void compress(const Bytef* data, std::size_t size, int flush) {
        if (!ok_) return;
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        Bytef buffer[16384];
        int status = Z_OK;
        do {
            z_.next_out = buffer;
            z_.avail_out = sizeof buffer;
            status = deflate(&z_, flush);
            if (status == Z_STREAM_ERROR) {
                ok_ = false;
                return;
            }
            out_.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    z_stream z_{};
    bool ok_ = false;
    std::string out_;
    uLong adler_ = adler32(0, nullptr, 0);
};

std::optional<std::string> image_data(gdImagePtr image, int colours, row_coding coding) {
    const int width = gdImageSX(image), height = gdImageSY(image), depth = bit_depth(colours);
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
    std::vector<Bytef> row(row_bytes + 1), up(row_bytes + 1, 0);
    up[0] = 2;  // the Up filter: every byte the one above it
    repeated_rows_stream stream(coding);
    for (int y = 0; y < height;) {
        std::fill(row.begin(), row.end(), 0);
        const unsigned char* pixels = image->pixels[y];
        for (int x = 0; x < width; ++x) {
            // The one-bit form: any index but the background's is black.
            const int value = colours == 2 ? pixels[x] != 0 : pixels[x];
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(depth);
            row[1 + bit / 8] = static_cast<Bytef>(row[1 + bit / 8] | (value << (8 - depth - static_cast<int>(bit % 8))));
        }
        int alike = 0;
        while (y + 1 + alike < height && same_row(image, y + 1 + alike, y)) ++alike;
        if (coding == row_coding::unfiltered) {
            stream.add(row, 1 + alike);
        } else {
            stream.add(row);
            stream.add_run(up, alike);
        }
        y += 1 + alike;
    }
    return stream.finish();
}

std::optional<std::string> encode_png(gdImagePtr image, int colours) {
    // Unfiltered with zlib's default strategy is what gd writes, and the
    // smaller form for small and narrow images. The rows of a tall symbol of
    // long rows shrink far more, and faster, as differences to the row above
    // ("Up", all zero in the bars) matched as runs: a run's distance costs no
    // extra bits, a whole row's does. Below 512 bytes a row, Up's filter
    // byte and the shorter matches lose that gain. A one-bit image below
    // that is coded as gd codes it, but from rows packed here once per
    // distinct row, which halves the time libpng's packing of every row takes.
    const long long row_bytes = (static_cast<long long>(gdImageSX(image)) * bit_depth(colours) + 7) / 8;
    std::optional<std::string> data;
    if (row_bytes >= 512 && rows_repeat(image, 64))
        data = image_data(image, colours, row_coding::up_runs);
    else if (colours == 2)
        data = image_data(image, colours, row_coding::unfiltered);
    else
        return write_png(image, colours);
    if (!data) return std::nullopt;
    return write_png(image, colours, &*data);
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
    const int* source_rows;  // the image row of each row written, if not all in order
    int rows;                // rows written
    bool restart_every_row;  // a restart marker after every row of MCUs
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
    const int width = gdImageSX(image), height = job.rows;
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
    if (job.restart_every_row) cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(job.comment), job.comment_length);
    int previous = -1;
    for (int y = 0; y < height; ++y) {
        const int source = job.source_rows ? job.source_rows[y] : y;
        if (previous < 0 || (source != previous && !same_row(image, source, previous)))
            for (int x = 0; x < width; ++x) {
                const int index = image->pixels[source][x];
                job.rgb[3 * x] = static_cast<JSAMPLE>(image->red[index]);
                job.rgb[3 * x + 1] = static_cast<JSAMPLE>(image->green[index]);
                job.rgb[3 * x + 2] = static_cast<JSAMPLE>(image->blue[index]);
            }
        previous = source;
        JSAMPROW row = job.rgb;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// A baseline JPEG at libjpeg's default quality with gd's JFIF density and
// comment, fed RGB rows made from the palette once per distinct row; of
// the image rows given, in that order, when there are any.
std::optional<std::string> write_jpeg(gdImagePtr image, const std::vector<int>* source_rows) {
    std::vector<JSAMPLE> rgb(static_cast<std::size_t>(gdImageSX(image)) * 3);
    // gd's comment, naming the libjpeg version as gd does.
    static const std::string comment =
        "CREATOR: gd-jpeg v1.0 (using IJG JPEG v" + std::to_string(JPEG_LIB_VERSION) + "), default quality\n";
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = write_jpeg_rows({image, rgb.data(), comment.data(), static_cast<unsigned>(comment.size()),
                                          &buffer, &size, source_rows ? source_rows->data() : nullptr,
                                          source_rows ? static_cast<int>(source_rows->size()) : gdImageSY(image),
                                          source_rows != nullptr});
    std::optional<std::string> bytes;
    if (written) bytes.emplace(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// libjpeg's default sampling (2 x 2 for luminance) makes an MCU 16 rows high.
constexpr int mcu_rows = 16;

// The JPEG of an image whose rows of MCUs repeat: with a restart marker
// after every row of MCUs, each row's entropy-coded data depends on its own
// pixels alone, so only the distinct rows are compressed (from an image of
// just those rows) and their data is repeated where the rows repeat, the
// restart markers numbered anew. The coefficients, and so the decoded
// pixels, are those of compressing every row. Nothing when it would not pay
// or the compressed data is not as expected.
std::optional<std::string> repeated_rows_jpeg(gdImagePtr image) {
    const int height = gdImageSY(image);
    const int rows_of_mcus = (height + mcu_rows - 1) / mcu_rows;
    const auto row_in = [&](int mcu_row, int i) { return std::min(mcu_row * mcu_rows + i, height - 1); };
    std::vector<int> kept_of(static_cast<std::size_t>(rows_of_mcus));
    std::vector<int> source_rows;
    int kept = 0;
    for (int j = 0; j < rows_of_mcus; ++j) {
        bool alike = j > 0;
        for (int i = 0; alike && i < mcu_rows; ++i)
            alike = row_in(j, i) == row_in(j - 1, i) || same_row(image, row_in(j, i), row_in(j - 1, i));
        if (!alike) {
            ++kept;
            for (int i = 0; i < mcu_rows; ++i) source_rows.push_back(row_in(j, i));
        }
        kept_of[static_cast<std::size_t>(j)] = kept - 1;
    }
    if (kept * 2 > rows_of_mcus) return std::nullopt;
    const std::optional<std::string> distinct = write_jpeg(image, &source_rows);
    if (!distinct) return std::nullopt;
    const std::string& d = *distinct;

    // The headers up to the end of the start of scan, then the entropy-coded
    // rows between restart markers, then the end of image.
    const std::size_t sos = d.find("\xff\xda");
    const std::size_t sof = d.find("\xff\xc0");
    if (sos == std::string::npos || sof == std::string::npos || sof > sos || d.size() < sos + 4) return std::nullopt;
    const std::size_t scan = sos + 2 + (static_cast<unsigned char>(d[sos + 2]) << 8 | static_cast<unsigned char>(d[sos + 3]));
    if (d.size() < scan + 2 || d.compare(d.size() - 2, 2, "\xff\xd9") != 0) return std::nullopt;
    std::vector<std::string_view> segments;
    std::size_t start = scan;
    for (std::size_t i = scan; i + 1 < d.size() - 2; ++i)
        if (d[i] == '\xff' && (static_cast<unsigned char>(d[i + 1]) & 0xf8) == 0xd0) {
            segments.emplace_back(d.data() + start, i - start);
            start = i + 2;
            ++i;
        }
    segments.emplace_back(d.data() + start, d.size() - 2 - start);
    if (static_cast<int>(segments.size()) != kept) return std::nullopt;

    std::string out = d.substr(0, scan);
    out[sof + 5] = static_cast<char>(height >> 8);
    out[sof + 6] = static_cast<char>(height & 0xff);
    for (int j = 0; j < rows_of_mcus; ++j) {
        out += segments[static_cast<std::size_t>(kept_of[static_cast<std::size_t>(j)])];
        if (j + 1 < rows_of_mcus) {
            out += '\xff';
            out += static_cast<char>(0xd0 + j % 8);
        }
    }
    out += "\xff\xd9";
    return out;
}

// A baseline JPEG at libjpeg's default quality with gd's JFIF density and
// comment; an image of many alike rows of MCUs as above.
std::optional<std::string> encode_jpeg(gdImagePtr image) {
    if (std::optional<std::string> repeated = repeated_rows_jpeg(image)) return repeated;
    return write_jpeg(image, nullptr);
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
    case output_format::pdf:
    case output_format::eps:
        break;
    }
    return std::nullopt;
}

}  // namespace barimg
