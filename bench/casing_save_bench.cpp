// "CasingSave" of lot "L11" (the casing painted and saved as a PNG in a scratch folder of the case, loaded
// back, its file read and everything digested) against the painting and saving alone
// (RenderCasingTexture of the same default casing): the case's own work should stay within half as much
// again. Beside them, without a goal, the saved PNG loaded back alone: the share of the case's own work that
// is the PNG library's decoding.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "function_catalogue/lot_l11.h"
#include "host/bitmap.h"
#include "json/scratch_folder.h"
#include "projector/assembly/casing_material.h"
#include "projector/record/casing_frame.h"
#include "ratio_reporter.h"

namespace {

void BM_CasingSaveThroughTheLot(benchmark::State& state) {
    const nlohmann::json input = nlohmann::json::object();
    for (auto _ : state) {
        nlohmann::json answer = cinema::ParityLotL11("CasingSave", input);
        if (answer.value("ok", false) != true) {
            state.SkipWithError("the casing was not saved");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_CasingSaveThroughTheLot)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

void BM_RenderCasingTextureAlone(benchmark::State& state) {
    const cinema::CasingParams casing;  // the case's default casing
    for (auto _ : state) {
        cinema::ScratchFolder folder("halyx_bench_casing_");
        const cinema::Filename file = cinema::Filename::FromPath(folder.Path() / "casing.png");
        const bool saved =
            cinema::RenderCasingTexture(file, casing, cinema::ResolveProceduralCasingFrame(casing));
        if (!saved) state.SkipWithError("the casing was not saved");
    }
}
BENCHMARK(BM_RenderCasingTextureAlone)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(halyx_bench::Repetitions());

void BM_LoadTheSavedPngAlone(benchmark::State& state) {
    const cinema::CasingParams casing;
    cinema::ScratchFolder folder("halyx_bench_casing_");
    const cinema::Filename file = cinema::Filename::FromPath(folder.Path() / "casing.png");
    if (!cinema::RenderCasingTexture(file, casing, cinema::ResolveProceduralCasingFrame(casing))) {
        state.SkipWithError("the casing was not saved");
        return;
    }
    for (auto _ : state) {
        cinema::BaseBitmap bitmap;
        if (bitmap.Init(file) != cinema::ImageResult::Ok) {
            state.SkipWithError("the saved casing does not load");
            break;
        }
        benchmark::DoNotOptimize(bitmap.GetBw());
    }
}
BENCHMARK(BM_LoadTheSavedPngAlone)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv,
                                      {{"CasingSave through the lot / RenderCasingTexture alone",
                                        "BM_CasingSaveThroughTheLot", "BM_RenderCasingTextureAlone", 1.5},
                                       {"the saved PNG loaded back alone / RenderCasingTexture",
                                        "BM_LoadTheSavedPngAlone", "BM_RenderCasingTextureAlone", 0.0}});
}
