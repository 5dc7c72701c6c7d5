// One full 1920 x 1080 test card: the 8-bit fill by spans beside the evaluation at every pixel, on one
// thread and with bands of 16 rows handed out to 8 threads, for the default card and for a card of
// background only; a repeated preview through the fill cache; and the build (text rasters on a cache miss
// and on a hit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "host/parallel.h"
#include "image/image_codec.h"
#include "image/test_card_build.h"
#include "image/test_card_fill_cache.h"
#include "ratio_reporter.h"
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

// The CPU time of every thread beside the wall time: the threads' goal is held on it.
#define FILL(fn, name)                  \
    BENCHMARK(fn)                       \
        ->Name(name)                    \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->MeasureProcessCPUTime()       \
        ->Repetitions(halyx_bench::Repetitions())
FILL((BM_OneThread<false, true>), "TestCardFill/default/one_core/reference");
FILL((BM_OneThread<false, false>), "TestCardFill/default/one_core/ours");
FILL((BM_Threads<false, true>), "TestCardFill/default/8_threads/reference");
FILL((BM_Threads<false, false>), "TestCardFill/default/8_threads/ours");
FILL((BM_OneThread<true, true>), "TestCardFill/background/one_core/reference");
FILL((BM_OneThread<true, false>), "TestCardFill/background/one_core/ours");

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
FILL(BM_RepeatedPreview, "TestCardFill/default/one_core/ours_cached");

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

// Goals: the default card within 40 ms on one thread (of about 400 ms before), and on 8 threads at most 1.2 x
// the one thread's CPU time (their wall time follows the cores the machine has free: 8 ms, 5 x faster, on 8
// free cores), the background within 5 ms.
int main(int argc, char** argv) {
    const std::vector<halyx_bench::ThreadedGoal> threaded = {{"default card, 8 threads / one thread",
                                                              "TestCardFill/default/8_threads/ours",
                                                              "TestCardFill/default/one_core/ours", 5.0}};
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"default card, one thread / every pixel (40 of 400 ms)", "TestCardFill/default/one_core/ours",
          "TestCardFill/default/one_core/reference", 0.1},
         {"default card, 8 threads / every pixel on one", "TestCardFill/default/8_threads/ours",
          "TestCardFill/default/one_core/reference", 0},
         {"default card, 8 threads / every pixel on 8", "TestCardFill/default/8_threads/ours",
          "TestCardFill/default/8_threads/reference", 0},
         {"background only / every pixel", "TestCardFill/background/one_core/ours",
          "TestCardFill/background/one_core/reference", 0},
         {"repeated preview (cached) / every pixel", "TestCardFill/default/one_core/ours_cached",
          "TestCardFill/default/one_core/reference", 0}},
        {}, [&threaded](const halyx_bench::RatioReporter& r) { r.PrintThreadedGoals(threaded); });
}
