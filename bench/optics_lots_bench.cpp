// Lot "L2" "RecalculateOptics" through the lot (the case read from JSON, two scratch projectors each in a
// scratch document of its own, the calculation block written back as JSON) against the two optics updates
// the case evaluates, run on a projector that already holds the case's parameters in a document kept for
// the run, with the same relations injected and lens-loss answer. Goal: at most 2 times the two updates. The
// machine's load is printed first, since it is shared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "function_catalogue/lot_l2.h"
#include "host/document.h"
#include "host/object.h"
#include "plugin_start.h"
#include "projector/object/projector_params.h"
#include "projector/optics/optics_case.h"
#include "projector/optics/optics_update.h"
#include "ratio_reporter.h"

namespace {

using nlohmann::json;

// A catalogue projector with two lenses at 4.5 m in the distance mode, lens loss on.
const json& Case() {
    static const json c = {
        {"context",
         {{"relations", json::array({{{"IdProjector", 4},
                                      {"IdLens", 104},
                                      {"CommercialRatioMin", 1.2},
                                      {"CommercialRatioMax", 2.0},
                                      {"LuminosityLossW", 10},
                                      {"LuminosityLossT", 20}},
                                     {{"IdProjector", 4},
                                      {"IdLens", 106},
                                      {"CommercialRatioMin", 2.5},
                                      {"CommercialRatioMax", 3.0}}})},
          {"id_projector", 4},
          {"db_mode", true},
          {"has_db_data", true},
          {"lumens", 6000},
          {"selected_lens_id", 104},
          {"built_lens_id", 104},
          {"lens_locked", false},
          {"use_formula_range", false},
          {"custom_tr_min", 0.8},
          {"custom_tr_max", 2.0},
          {"matrix_h", 1920},
          {"matrix_v", 1200},
          {"lens_loss_preference", true}}},
        {"inputs",
         {{"mode", "L"},
          {"sw_m", 3.0},
          {"sw_request_m", 3.0},
          {"l_m", 4.5},
          {"pixel_mm", 1.5},
          {"lux", 200},
          {"throw_ratio", 1.5},
          {"scene_dist_m", 0.0},
          {"target_drag", false},
          {"previous_lens_count", -1}}}};
    return c;
}

void BM_RecalculateOpticsLot(benchmark::State& state) {
    halyx_bench::StartPlugin();
    for (auto _ : state) {
        const json out = cinema::ParityLotL2("RecalculateOptics", Case());
        if (out.size() != 23) state.SkipWithError("the lot answered another block");
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_RecalculateOpticsLot)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::kRepetitions);

void BM_TwoOpticsUpdates(benchmark::State& state) {
    halyx_bench::StartPlugin();
    cinema::OpticsCase optics_case;
    cinema::ReadOpticsContextJson(Case().at("context"), optics_case);
    cinema::ReadOpticsInputsJson(Case().at("inputs"), optics_case);
    const cinema::OpticsCaseScope scope(optics_case, true);
    cinema::BaseDocument* document = cinema::BaseDocument::Alloc();
    cinema::BaseObject* projector = cinema::BaseObject::Alloc(cinema::kProjectorObjectId);
    document->InsertObject(projector, nullptr);
    projector->GetDataInstance()->MergeContainer(optics_case.parameters);
    for (auto _ : state) {
        cinema::UpdateProjectorOptics(projector, &optics_case.resolved, false);
        cinema::UpdateProjectorOptics(projector, &optics_case.resolved, false);
        benchmark::DoNotOptimize(projector->GetDataInstance()->GetFloat(cinema::kProjectorScreenWidth));
    }
    cinema::BaseDocument::Free(document);
}
BENCHMARK(BM_TwoOpticsUpdates)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("machine load: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"RecalculateOptics through L2 / two optics updates", "BM_RecalculateOpticsLot", "BM_TwoOpticsUpdates",
          2.0}});
}
