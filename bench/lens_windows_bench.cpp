// The lens windows of a projector with twelve relations, per call.
#include <benchmark/benchmark.h>

#include "engine_relations.h"
#include "math/lens_window.h"
#include "math/lens_window_builder.h"

namespace {

using namespace common_ketra;

void BM_CollectLensThrowWindows(benchmark::State& state) {
    // Built once before the loop, so making the relations is not timed.
    const std::vector<RelationRecord> relations = TwelveRelations();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CollectLensThrowWindows(relations, 1, mode, 3.2, 4.8, 1920, 1080));
    }
}
// Two runs, reported with the suffixes /0 and /1, the argument being the mode passed on.
BENCHMARK(BM_CollectLensThrowWindows)->Arg(0)->Arg(1);

void BM_ChooseLensForThrowRatio(benchmark::State& state) {
    // Collected before the loop, with mode 0, so that only the choice among ready windows is
    // timed.
    const std::vector<LensWindow> windows =
        CollectLensThrowWindows(TwelveRelations(), 1, 0, 3.2, 0, 1920, 1080);
    for (auto _ : state) benchmark::DoNotOptimize(ChooseLensForThrowRatio(windows, 2.75, 101));
}
BENCHMARK(BM_ChooseLensForThrowRatio);

}  // namespace
