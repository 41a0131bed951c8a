// The in-process path of one run per symbology: encode, draw, encode PNG.
#include <benchmark/benchmark.h>

#include "raster/image.hpp"
#include "symbologies/symbologies.hpp"

namespace {

// The data arrives as a std::string built from the capture's literal before the loop, so that
// conversion is not timed.
void run_symbol(benchmark::State& state, barimg::symbology symbology, std::string data, barimg::output_format format) {
    barimg::render_settings settings;
    settings.caption_font = 2;
    // The row is looked up once, outside the loop, which leaves only encoding and rendering in the
    // measurement.
    const barimg::symbology_info& info = barimg::symbology_row(symbology);
    for (auto _ : state) {
        const barimg::encode_result encoded = info.encode(data, false, 1);
        // Symbol and bytes are dereferenced directly, so a captured case must hold data its
        // symbology accepts.
        const auto bytes = barimg::render(*encoded.symbol, settings, format);
        // Keeps the compiler from discarding an image nobody reads.
        benchmark::DoNotOptimize(bytes->data());
    }
}

// A label of long rows: Code 128 with its check character at width class 2,
// 100 pixels of bars and the caption, 689 x 114 pixels.
void run_label(benchmark::State& state, barimg::output_format format) {
    barimg::render_settings settings;
    settings.caption_font = 2;
    settings.bar_height = 100;
    const barimg::symbology_info& info = barimg::symbology_row(barimg::symbology::code128b);
    for (auto _ : state) {
        // Check character on and width class 2, where run_symbol passes false and 1.
        const barimg::encode_result encoded = info.encode("BARIMG-CODE128-BENCHMARK-28C", true, 2);
        const auto bytes = barimg::render(*encoded.symbol, settings, format);
        benchmark::DoNotOptimize(bytes->data());
    }
}

using barimg::output_format;
using barimg::symbology;
BENCHMARK_CAPTURE(run_symbol, ean13_png, symbology::ean, "4901234567894", output_format::png);
// Same data as ean13_png, so the two differ only by output format.
BENCHMARK_CAPTURE(run_symbol, ean13_jpeg, symbology::ean, "4901234567894", output_format::jpeg);
BENCHMARK_CAPTURE(run_symbol, upce_png, symbology::ean, "0123456", output_format::png);
BENCHMARK_CAPTURE(run_symbol, nw7_png, symbology::nw7, "a0123456789b", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code39_png, symbology::code39, "CODE39 BARIMG", output_format::png);
BENCHMARK_CAPTURE(run_symbol, industrial25_png, symbology::industrial25, "0123456789", output_format::png);
BENCHMARK_CAPTURE(run_symbol, itf_png, symbology::itf, "0123456789", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code128b_png, symbology::code128b, "The quick brown fox jumps ov", output_format::png);
// 28 digits against code128b_png's 28 characters; set C packs digits in pairs, giving 14 data
// characters.
BENCHMARK_CAPTURE(run_symbol, code128c_png, symbology::code128c, "0123456789012345678901234567", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code128b_png1, symbology::code128b, "The quick brown fox jumps ov", output_format::png1);
// run_label fixes its own data, so a capture gives only the format.
BENCHMARK_CAPTURE(run_label, code128b_label_png, output_format::png);
BENCHMARK_CAPTURE(run_label, code128b_label_png1, output_format::png1);

}  // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
