// One full 1920 x 1080 test card: the build (text rasters on a cache miss and on a hit) and the 8-bit fill,
// on one thread and with the rows spread over several threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "image/image_codec.h"
#include "image/test_card_build.h"

namespace {

using namespace common_ketra;

const std::vector<std::uint8_t>& Font() {
    static const std::vector<std::uint8_t> font =
        ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return font;
}

TestCardState DefaultCard() {
    TestCardBuildInput in;
    in.font = Font();
    TestCardState state;
    BuildTestCardState(state, in);
    return state;
}

TestCardRegion FullCard() {
    TestCardRegion region;
    region.width = 1920;
    region.height = 1080;
    region.sRGB = 1;
    return region;
}

void BM_TestCardFillSingleThread(benchmark::State& bench) {
    const TestCardState state = DefaultCard();
    const TestCardRegion region = FullCard();
    std::vector<std::uint8_t> pixels(1920 * 1080 * 3);
    for (auto _ : bench) {
        FillTestCardRows(state, region, 0, region.height, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.SetItemsProcessed(bench.iterations() * 1920 * 1080);
}
BENCHMARK(BM_TestCardFillSingleThread)->Unit(benchmark::kMillisecond);

// Rows interleaved in bands of 16 over the threads, as a parallel loop over rows would hand them out.
void BM_TestCardFillParallel(benchmark::State& bench) {
    const int threads = static_cast<int>(bench.range(0));
    const TestCardState state = DefaultCard();
    const TestCardRegion region = FullCard();
    std::vector<std::uint8_t> pixels(1920 * 1080 * 3);
    for (auto _ : bench) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (int row = t * 16; row < region.height; row += threads * 16)
                    FillTestCardRows(state, region, row, std::min(row + 16, region.height), pixels.data());
            });
        for (auto& th : pool) th.join();
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.SetItemsProcessed(bench.iterations() * 1920 * 1080);
}
BENCHMARK(BM_TestCardFillParallel)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TestCardBuildCacheMiss(benchmark::State& bench) {
    TestCardBuildInput in;
    in.font = Font();
    TestCardState state;
    for (auto _ : bench) {
        TextRasterCache().Clear();
        BuildTestCardState(state, in);
        benchmark::DoNotOptimize(state.textLayers.data());
    }
}
BENCHMARK(BM_TestCardBuildCacheMiss)->Unit(benchmark::kMillisecond);

void BM_TestCardBuildCacheHit(benchmark::State& bench) {
    TestCardBuildInput in;
    in.font = Font();
    TestCardState state;
    BuildTestCardState(state, in);
    for (auto _ : bench) {
        BuildTestCardState(state, in);
        benchmark::DoNotOptimize(state.textLayers.data());
    }
}
BENCHMARK(BM_TestCardBuildCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace
