// Speed of the preset readers and writers and of the procedural meshes built on each virtual-object build.
#include <benchmark/benchmark.h>

#include "model/custom_projector_preset.h"
#include "model/lens_mesh.h"
#include "model/procedural_preset.h"
#include "model/sonde_mesh.h"
#include "model/tube_frame_mesh.h"

namespace common_ketra {
namespace {

// The preset text is written once before the loop, so the timing covers the parse and the
// construction of its target, not the writer. Each pass fills a new preset, so none starts from
// fields an earlier pass set.
void BM_ParseProceduralPreset(benchmark::State& state) {
    ProceduralPreset lens;
    lens.kind = 1;
    lens.name = "Bench lens";
    const std::string text = WriteProceduralPreset(lens);
    for (auto _ : state) {
        ProceduralPreset out;
        benchmark::DoNotOptimize(ParseProceduralPreset(text, out));
    }
}
BENCHMARK(BM_ParseProceduralPreset);

// Writer and reader both run inside the loop, so the figure is the cost of the pair, with the
// text's construction and release included.
void BM_CustomProjectorPresetRoundTrip(benchmark::State& state) {
    CustomProjectorPreset preset;
    preset.frameEnabled = true;
    for (auto _ : state) {
        const std::string text = WriteCustomProjectorPreset(preset);
        CustomProjectorPreset out;
        benchmark::DoNotOptimize(ParseCustomProjectorPreset(text, out));
    }
}
BENCHMARK(BM_CustomProjectorPresetRoundTrip);

void BM_BuildLensGeometry(benchmark::State& state) {
    const LensSpec folded{2, 0.1, 0.3, 0.3, 0.2, 0};
    for (auto _ : state) {
        // The second argument comes from the registration's Arg values: one run passes 24 and
        // another 96, so the two figures show how the cost grows with it.
        benchmark::DoNotOptimize(BuildLensGeometry(folded, static_cast<std::int32_t>(state.range(0)), 8));
    }
}
BENCHMARK(BM_BuildLensGeometry)->Arg(24)->Arg(96);

void BM_BuildTubeFrameGeometry(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BuildTubeFrameGeometry(2, 1.2, 1.6, 0.09));
}
BENCHMARK(BM_BuildTubeFrameGeometry);

void BM_BuildSondeGeometry(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BuildSondeGeometry(15.0));
}
BENCHMARK(BM_BuildSondeGeometry);

}  // namespace
}  // namespace common_ketra
