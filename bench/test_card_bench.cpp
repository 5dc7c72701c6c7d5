// One full 1920 x 1080 test card: the 8-bit fill by spans beside the evaluation at every pixel, on one
// thread and with bands of 16 rows handed out to 8 threads, for the default card and for a card of
// background only; a repeated preview through the fill cache; and the build (text rasters on a cache miss
// and on a hit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_ratios.h"
#include "host/parallel.h"
#include "image/image_codec.h"
#include "image/test_card_build.h"
#include "image/test_card_fill_cache.h"
#include "reference/test_card_fill_reference.h"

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

TestCardState BackgroundCard() {
    TestCardParams p;
    p.showBorder = p.showCentreCross = p.showCentreMarkers = p.showGrid = p.showEdgeMarkers =
        p.showDiagonals = p.showCornerMarkers = p.showRings = false;
    TestCardState state;
    state.layout = ResolveTestCardLayout(p);
    return state;
}

TestCardRegion FullCard() {
    TestCardRegion region;
    region.width = 1920;
    region.height = 1080;
    region.sRGB = 1;
    return region;
}

using Fill = void (*)(const TestCardState&, const TestCardRegion&, std::int32_t, std::int32_t, std::uint8_t*);

template <bool kBackground, bool kReference>
void BM_OneThread(benchmark::State& bench) {
    const TestCardState state = kBackground ? BackgroundCard() : DefaultCard();
    const TestCardRegion region = FullCard();
    const Fill fill = kReference ? reference::FillTestCardRows : FillTestCardRows;
    std::vector<std::uint8_t> pixels(1920 * 1080 * 3);
    for (auto _ : bench) {
        fill(state, region, 0, region.height, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.SetItemsProcessed(bench.iterations() * 1920 * 1080);
}

// Bands of 16 rows handed out to 8 workers by the host's parallel loop, as the shader fills its textures.
template <bool kBackground, bool kReference>
void BM_Threads(benchmark::State& bench) {
    const TestCardState state = kBackground ? BackgroundCard() : DefaultCard();
    const TestCardRegion region = FullCard();
    const Fill fill = kReference ? reference::FillTestCardRows : FillTestCardRows;
    std::vector<std::uint8_t> pixels(1920 * 1080 * 3);
    for (auto _ : bench) {
        const auto done = maxon::ParallelForChunks(
            0, region.height, 16,
            [&](std::int64_t first, std::int64_t end) {
                fill(state, region, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end),
                     pixels.data());
            },
            8);
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.SetItemsProcessed(bench.iterations() * 1920 * 1080);
}

BENCHMARK(BM_OneThread<false, true>)
    ->Name("TestCardFill/default/one_core/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneThread<false, false>)
    ->Name("TestCardFill/default/one_core/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threads<false, true>)
    ->Name("TestCardFill/default/8_threads/reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Threads<false, false>)
    ->Name("TestCardFill/default/8_threads/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OneThread<true, true>)
    ->Name("TestCardFill/background/one_core/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneThread<true, false>)
    ->Name("TestCardFill/background/one_core/ours")
    ->Unit(benchmark::kMillisecond);

// A preview asked for again with nothing changed: the key and a copy of the cached bytes.
void BM_RepeatedPreview(benchmark::State& bench) {
    const TestCardState state = DefaultCard();
    const TestCardRegion region = FullCard();
    std::vector<std::uint8_t> pixels(1920 * 1080 * 3);
    FillTestCardRows(state, region, 0, region.height, pixels.data());
    const std::string key = TestCardFillKey(state, region);
    TestCardFillCache().Insert(key, NewTestCardFill(state, pixels), pixels.size());
    for (auto _ : bench) {
        const auto hit = TestCardFillCache().Find(TestCardFillKey(state, region));
        std::copy(hit->pixels.begin(), hit->pixels.end(), pixels.begin());
        benchmark::DoNotOptimize(pixels.data());
    }
    bench.SetItemsProcessed(bench.iterations() * 1920 * 1080);
}
BENCHMARK(BM_RepeatedPreview)
    ->Name("TestCardFill/default/one_core/ours_cached")
    ->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_TestCardBuildCacheMiss)->Name("TestCardBuild/cache_miss")->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_TestCardBuildCacheHit)->Name("TestCardBuild/cache_hit")->Unit(benchmark::kMicrosecond);

}  // namespace

HALYX_BENCHMARK_MAIN_WITH_RATIOS()
