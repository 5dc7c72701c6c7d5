// A projector's name band of 236 x 25 pixels (the viewport's pad strip) with a hostile name: a megabyte of
// text, against the whole raster of every attempt (the band's earlier drawing) of a name of 10 000
// characters, which took 1.6 s. Goals: the megabyte within a quarter of a second, and within the time the
// whole raster takes for a hundredth of it. The machine's load is printed with the figures.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "image/image_codec.h"
#include "image/rgba_image.h"
#include "ratio_reporter.h"
#include "reference/name_band_reference.h"

namespace {

using namespace common_ketra;

constexpr std::int32_t kWidth = 236, kHeight = 25, kInset = 4;
// A megabyte against 10 000 characters; 64 KiB against 1 000 in a brief run.
const std::size_t kLongName = halyx_bench::Sized<std::size_t>(1 << 20, 1 << 16);
const std::size_t kReferenceName = halyx_bench::Sized<std::size_t>(10000, 1000);

const std::vector<std::uint8_t>& Font() {
    static const std::vector<std::uint8_t> font =
        ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return font;
}

std::string Name(std::size_t bytes) {
    std::string name;
    while (name.size() < bytes) name += "Projector 12 at the back of the hall ";
    name.resize(bytes);
    return name;
}

void BM_MegabyteName(benchmark::State& state) {
    const std::string name = Name(kLongName);
    const auto count = static_cast<std::int32_t>(Font().size());
    for (auto _ : state) {
        const RgbaImage band =
            RenderNameBandImage(name, kWidth, kHeight, kInset, Font().data(), count, 3, 38, 39, 47);
        benchmark::DoNotOptimize(band.pixels.data());
    }
}
BENCHMARK(BM_MegabyteName)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_WholeRaster10000(benchmark::State& state) {
    const std::string name = Name(kReferenceName);
    const auto count = static_cast<std::int32_t>(Font().size());
    for (auto _ : state) {
        const TextCoverage text =
            reference::WholeRasterNameBandText(name, kWidth - 2 * kInset, kHeight, Font().data(), count);
        benchmark::DoNotOptimize(text.coverage.data());
    }
}
BENCHMARK(BM_WholeRaster10000)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"1 MB name / whole raster of 10 000 characters", "BM_MegabyteName", "BM_WholeRaster10000", 1.0}},
        {{"1 MB name band", "BM_MegabyteName", 0.25}});
}
