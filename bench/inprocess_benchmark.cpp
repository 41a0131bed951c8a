// The in-process path of one run per symbology: encode, draw, encode PNG.
#include <benchmark/benchmark.h>

#include "raster/output.hpp"
#include "raster/render.hpp"
#include "symbologies/symbologies.hpp"

namespace {

void run_symbol(benchmark::State& state, int symbology, std::string data, barimg::output_format format) {
    barimg::render_settings settings;
    settings.caption_font = 2;
    settings.caption_text = data;
    const barimg::symbology_info& info = barimg::symbology_by_number(symbology);
    for (auto _ : state) {
        const barimg::encoded_result symbol = info.make(data, 1);
        const barimg::image_ptr image = barimg::render_barcode(symbol->modules, symbol->unit_scale, settings);
        const auto bytes = barimg::encode_image(image.get(), format);
        benchmark::DoNotOptimize(bytes->data());
    }
}

using barimg::output_format;
BENCHMARK_CAPTURE(run_symbol, ean13_png, 1, "4901234567894", output_format::png);
BENCHMARK_CAPTURE(run_symbol, ean13_jpeg, 1, "4901234567894", output_format::jpeg);
BENCHMARK_CAPTURE(run_symbol, upce_png, 1, "0123456", output_format::png);
BENCHMARK_CAPTURE(run_symbol, nw7_png, 2, "a0123456789b", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code39_png, 3, "CODE39 BARIMG", output_format::png);
BENCHMARK_CAPTURE(run_symbol, industrial25_png, 4, "0123456789", output_format::png);
BENCHMARK_CAPTURE(run_symbol, itf_png, 5, "0123456789", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code128b_png, 7, "The quick brown fox jumps ov", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code128c_png, 8, "0123456789012345678901234567", output_format::png);
BENCHMARK_CAPTURE(run_symbol, code128b_png1, 7, "The quick brown fox jumps ov", output_format::png1);

}  // namespace

BENCHMARK_MAIN();
