// The optics of a projector at the rate of a drag or a redraw: one optics update of a catalogue projector
// with its cached record (what every drag step runs), beside the same update that asks the catalogue for
// the record, and one layout of the viewport throw-ratio gauge of a six-lens model (what every draw of a
// selected projector runs), beside the layout without text measurement.
#include <benchmark/benchmark.h>

#include <vector>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "halyx_build_paths.h"
#include "host/clip_map.h"
#include "host/module.h"
#include "host/object.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/gauge_layout.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ratio_reporter.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

// The plugin started on the sample catalogue; model 4 has six lenses, two of them fixed-throw.
BaseObject* SampleProjector(bool custom) {
    static const bool started = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        common_ketra::ProjectorDatabaseCache::Instance().SetCandidates({common_ketra::DefaultDatabasePath()});
        return true;
    }();
    (void)started;
    BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
    BaseContainer& bc = *op->GetDataInstance();
    if (!custom) {
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, 4);
        bc.SetInt32(kProjectorLens, 104);
        bc.SetFloat(kProjectorThrowRatio, 1.6);
    }
    bc.SetBool(kStackEnabled, true);
    bc.SetInt32(kStackUnits, 2);
    bc.SetInt32(kStackUnitsCross, 1);
    return op;
}

// Each step drags the screen width a little, as a handle drag does.
enum Record { kCatalogueRecord, kCachedRecord, kCustom };

template <Record kind>
void BM_UpdateProjectorOptics(benchmark::State& state) {
    const bool cached = kind == kCachedRecord;
    BaseObject* op = SampleProjector(kind == kCustom);
    BaseContainer& bc = *op->GetDataInstance();
    auto& generator = *op->GetNodeData<ProjectorGenerator>();
    int step = 0;
    for (auto _ : state) {
        bc.SetFloat(kProjectorScreenWidth, 300.0 + (step++ % 50));
        const ResolvedProjector* record = cached ? generator.GetCachedModelRecord(&bc) : nullptr;
        UpdateProjectorOptics(op, record, false);
    }
    BaseObject::Free(op);
}
#define STEP(fn, name) \
    BENCHMARK(fn)->Name(name)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions())
STEP(BM_UpdateProjectorOptics<kCachedRecord>, "UpdateProjectorOptics/cached_record");
STEP(BM_UpdateProjectorOptics<kCatalogueRecord>, "UpdateProjectorOptics/catalogue_record");
STEP(BM_UpdateProjectorOptics<kCustom>, "UpdateProjectorOptics/custom");

template <bool measured>
void BM_LayoutTrGauge(benchmark::State& state) {
    BaseObject* op = SampleProjector(false);
    std::vector<common_ketra::LensWindow> windows;
    CollectObjectLensWindows(op->GetDataInstance(), 300.0, 1920, 1200, windows);
    TrGaugeLayout layout;
    for (auto _ : state) {
        if (!measured) FailNextClipMapAllocations(1);
        LayoutTrGauge(windows, 1.6, true, 0, 0, 1600, 900, 0.0, 0.0, layout);
        benchmark::DoNotOptimize(layout.pos);
    }
    state.counters["slots"] = static_cast<double>(layout.slots.size());
    BaseObject::Free(op);
}
STEP(BM_LayoutTrGauge<true>, "LayoutTrGauge/six_lenses");
STEP(BM_LayoutTrGauge<false>, "LayoutTrGauge/six_lenses_no_clip_map");

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"optics update: cached record / catalogue record", "UpdateProjectorOptics/cached_record",
          "UpdateProjectorOptics/catalogue_record", 0},
         {"gauge layout: clip map / fixed text widths", "LayoutTrGauge/six_lenses",
          "LayoutTrGauge/six_lenses_no_clip_map", 0}},
        {{"optics update with a cached record (drag step)", "UpdateProjectorOptics/cached_record", 100e-6},
         {"gauge layout, six lenses (draw)", "LayoutTrGauge/six_lenses", 30e-6}});
}
