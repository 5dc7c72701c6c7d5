// Lot "L2" "RecalculateOptics" through the lot (the case read from JSON, two scratch projectors each in a
// scratch document of its own, the calculation block written back as JSON, the catalogue file checked once
// for the case) against the two optics updates the case evaluates, run on a projector kept in a document for
// the run that takes the case's parameters (then the second evaluation's) before each update, with the same
// relations injected and lens-loss answer, each acquire of the catalogue checking its file as outside an
// evaluation. Beside them, without goals: the same updates within one check of the file, as an evaluation
// runs them, and the case's two scratch projectors made and freed alone (the generator's defaults written).
// The case is the "RecalculateOptics" case of examples/cases/L2.json. Goal: at most 2 times the two updates.
// The machine's load is printed first, since it is shared.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "database_access.h"
#include "function_catalogue/lot_l2.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/object.h"
#include "plugin_start.h"
#include "projector/optics/optics_case.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ratio_reporter.h"

namespace {

using nlohmann::json;

// The input of the example "RecalculateOptics" case.
const json& Case() {
    static const json input = [] {
        std::ifstream in(HALYX_BENCH_SOURCE_DIR "/examples/cases/L2.json");
        const json cases = json::parse(in);
        for (const json& c : cases.at("cases")) {
            if (c.at("function") == "RecalculateOptics") return c.at("input");
        }
        throw std::runtime_error("examples/cases/L2.json has no RecalculateOptics case");
    }();
    return input;
}

void BM_RecalculateOpticsLot(benchmark::State& state) {
    halyx_bench::StartPlugin();
    for (auto _ : state) {
        const json out = cinema::ParityLotL2("RecalculateOptics", Case());
        if (out.size() != 23) {
            state.SkipWithError("the lot answered another block");
            break;
        }
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_RecalculateOpticsLot)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

// With `kOnePass` both updates run within one check of the catalogue file, as an evaluation runs them;
// without, each acquire of the catalogue checks its file, as outside an evaluation (a drag step).
template <bool kOnePass>
void BM_TwoOpticsUpdates(benchmark::State& state) {
    halyx_bench::StartPlugin();
    cinema::OpticsCase optics_case;
    const json& context = Case().at("context");
    cinema::ReadOpticsContextJson(context, optics_case);
    cinema::ReadOpticsInputsJson(Case().at("inputs"), optics_case);
    const cinema::OpticsCaseScope scope(optics_case, cinema::ReadLensLossPreferenceJson(context));
    cinema::BaseDocument* document = cinema::BaseDocument::Alloc();
    cinema::BaseObject* projector = cinema::BaseObject::Alloc(cinema::kProjectorObjectId);
    document->InsertObject(projector, nullptr);
    // The second evaluation's parameters: no screen-width request, the cover-count marker.
    cinema::BaseContainer probe = optics_case.parameters;
    probe.SetFloat(cinema::kProjectorWidthRequest, 0.0);
    probe.SetString(cinema::kProjectorLensCover, cinema::String("777"));
    cinema::BaseContainer& bc = *projector->GetDataInstance();
    for (auto _ : state) {
        if (kOnePass) cinema::BeginCatalogueCheckPass();
        bc.MergeContainer(optics_case.parameters);
        cinema::UpdateProjectorOptics(projector, &optics_case.resolved, false);
        bc.MergeContainer(probe);
        cinema::UpdateProjectorOptics(projector, &optics_case.resolved, false);
        if (kOnePass) cinema::EndCatalogueCheckPass();
        benchmark::DoNotOptimize(bc.GetFloat(cinema::kProjectorScreenWidth));
    }
    cinema::BaseDocument::Free(document);
}
BENCHMARK(BM_TwoOpticsUpdates<false>)
    ->Name("BM_TwoOpticsUpdates")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());
BENCHMARK(BM_TwoOpticsUpdates<true>)
    ->Name("BM_TwoOpticsUpdatesInOnePass")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());

// What the case adds besides the updates, alone: its two scratch projectors made (each writing the
// generator's defaults) in a scratch document, and freed.
void BM_TwoScratchProjectors(benchmark::State& state) {
    halyx_bench::StartPlugin();
    for (auto _ : state) {
        cinema::BaseDocument* document = cinema::BaseDocument::Alloc();
        for (int i = 0; i < 2; ++i) {
            cinema::BaseObject* projector = cinema::BaseObject::Alloc(cinema::kProjectorObjectId);
            document->InsertObject(projector, nullptr);
            projector->Remove();
            cinema::BaseObject::Free(projector);
        }
        cinema::BaseDocument::Free(document);
    }
}
BENCHMARK(BM_TwoScratchProjectors)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv,
                                      {{"RecalculateOptics through L2 / two optics updates",
                                        "BM_RecalculateOpticsLot", "BM_TwoOpticsUpdates", 2.0},
                                       {"RecalculateOptics / the two updates in one catalogue check",
                                        "BM_RecalculateOpticsLot", "BM_TwoOpticsUpdatesInOnePass", 0.0},
                                       {"two scratch projectors alone / two optics updates",
                                        "BM_TwoScratchProjectors", "BM_TwoOpticsUpdates", 0.0}});
}
