// Evaluation of projector objects: a document of unchanged projectors evaluated again (the per-frame path:
// the passes, the move and cache checks, the reuse, and what the passes queue for the main thread), for 100
// catalogue projectors and for 200 of each kind (catalogue, custom, both), in a document of their own and in
// the active document (where the scene hook keeps materials and cameras), beside the build pass of one
// projector whose screen width changed (a drag step), and beside the host's own pass over as many null
// objects (printed without a goal).
#include <benchmark/benchmark.h>

#include "db/database_cache.h"
#include "db/projector_database.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/module.h"
#include "plugin_start.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ratio_reporter.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

enum Kinds : Int32 { kCatalogueOnly = 0, kCustomOnly = 1, kBothKinds = 2 };

// `count` projectors in a row, lit, with their own lights and gates: catalogue ones (model 26 with its
// default lens), custom ones, or both in turn; in the active document (as a planner has it) or in one of
// their own; each evaluated a few times so that their caches and materials exist.
BaseDocument* ProjectorRow(Int32 count, Int32 kinds = kCatalogueOnly, bool active = false) {
    halyx_bench::StartPlugin();
    BaseDocument* document = BaseDocument::Alloc();
    if (active) SetActiveDocument(document);
    for (Int32 i = 0; i < count; ++i) {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        BaseContainer& bc = *op->GetDataInstance();
        const bool custom = kinds == kCustomOnly || (kinds == kBothKinds && i % 2 == 1);
        if (custom) {
            bc.SetInt32(kProjectorKind, kCustomProjector);
        } else {
            bc.SetInt32(kProjectorKind, kCatalogueProjector);
            bc.SetInt32(kProjectorModel, 26);
            bc.SetInt32(kProjectorLens, 136);
        }
        bc.SetFloat(kProjectorThrowRatio, 1.6);
        bc.SetBool(kProjectorNoCameraMapping, true);
        op->SetRelPos(Vector(200.0 * i, 0.0, 0.0));
        document->InsertObject(op, nullptr);
    }
    for (int i = 0; i < 3; ++i) {
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();
    }
    return document;
}

void BM_UnchangedProjectors(benchmark::State& state) {
    BaseDocument* document = ProjectorRow(static_cast<Int32>(state.range(0)),
                                          static_cast<Int32>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();  // what the pass queued, as the host runs it
    }
    KillDocument(document);
}

// One projector among the 100 changes its screen width every step: its build pass runs, the others reuse.
void BM_OneChangedProjector(benchmark::State& state) {
    BaseDocument* document = ProjectorRow(100);
    BaseObject* op = document->GetFirstObject();
    int step = 0;
    for (auto _ : state) {
        op->GetDataInstance()->SetFloat(kProjectorScreenWidth, 300.0 + (step++ % 50));
        op->SetDirty(DirtyFlags::Data);
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();
    }
    KillDocument(document);
}

// The host's own pass over as many plain null objects in the active document, without the plugin's work:
// the floor that the evaluation of unchanged projectors stands on.
void BM_UnchangedNulls(benchmark::State& state) {
    halyx_bench::StartPlugin();
    BaseDocument* document = BaseDocument::Alloc();
    SetActiveDocument(document);
    for (Int32 i = 0; i < static_cast<Int32>(state.range(0)); ++i) {
        BaseObject* op = BaseObject::Alloc(kNullObjectType);
        op->SetRelPos(Vector(200.0 * i, 0.0, 0.0));
        document->InsertObject(op, nullptr);
    }
    document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    maxon::RunMainThreadJobs();
    for (auto _ : state) {
        document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
        maxon::RunMainThreadJobs();
    }
    KillDocument(document);
}

#define STEP(fn, name) \
    BENCHMARK(fn)->Name(name)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions())
STEP(BM_UnchangedProjectors, "ExecutePasses/100_unchanged_projectors")->Args({100, kCatalogueOnly, 0});
STEP(BM_UnchangedProjectors, "ExecutePasses/200_unchanged_catalogue")
    ->Args({200, kCatalogueOnly, 0})
    ->Args({200, kCatalogueOnly, 1});
STEP(BM_UnchangedProjectors, "ExecutePasses/200_unchanged_custom")
    ->Args({200, kCustomOnly, 0})
    ->Args({200, kCustomOnly, 1});
STEP(BM_UnchangedProjectors, "ExecutePasses/200_unchanged_both")
    ->Args({200, kBothKinds, 0})
    ->Args({200, kBothKinds, 1});
STEP(BM_OneChangedProjector, "ExecutePasses/100_projectors_one_changed");
STEP(BM_UnchangedNulls, "ExecutePasses/200_unchanged_nulls")->Arg(200);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"one changed among 100 / 100 unchanged", "ExecutePasses/100_projectors_one_changed",
          "ExecutePasses/100_unchanged_projectors/100/0/0", 0},
         {"200 catalogue: active document / own document", "ExecutePasses/200_unchanged_catalogue/200/0/1",
          "ExecutePasses/200_unchanged_catalogue/200/0/0", 0},
         {"200 catalogue, active document / the host's pass over 200 nulls",
          "ExecutePasses/200_unchanged_catalogue/200/0/1", "ExecutePasses/200_unchanged_nulls/200", 0}},
        {{"100 unchanged projectors (per frame)", "ExecutePasses/100_unchanged_projectors/100/0/0", 1e-3},
         {"200 unchanged catalogue projectors, own document", "ExecutePasses/200_unchanged_catalogue/200/0/0",
          0.5e-3},
         {"200 unchanged custom projectors, own document", "ExecutePasses/200_unchanged_custom/200/1/0",
          0.5e-3},
         {"200 unchanged of both kinds, own document", "ExecutePasses/200_unchanged_both/200/2/0", 0.5e-3},
         {"200 unchanged catalogue projectors, active document",
          "ExecutePasses/200_unchanged_catalogue/200/0/1", 0.5e-3},
         {"200 unchanged custom projectors, active document", "ExecutePasses/200_unchanged_custom/200/1/1",
          0.5e-3},
         {"200 unchanged of both kinds, active document", "ExecutePasses/200_unchanged_both/200/2/1", 0.5e-3},
         {"100 projectors, one changed (its build pass)", "ExecutePasses/100_projectors_one_changed", 2e-3}});
}
