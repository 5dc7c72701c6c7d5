// Evaluation of projector objects: a document of 100 unchanged projectors evaluated again (the per-frame
// path: the passes, the move and cache checks, the reuse), beside the build pass of one projector whose
// screen width changed (a drag step).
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

// `count` catalogue projectors (model 26 with its default lens, lit, own lights and gates) in a row, each
// evaluated once so that their caches and materials exist.
BaseDocument* ProjectorRow(Int32 count) {
    halyx_bench::StartPlugin();
    BaseDocument* document = BaseDocument::Alloc();
    for (Int32 i = 0; i < count; ++i) {
        BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
        BaseContainer& bc = *op->GetDataInstance();
        bc.SetInt32(kProjectorKind, kCatalogueProjector);
        bc.SetInt32(kProjectorModel, 26);
        bc.SetInt32(kProjectorLens, 136);
        bc.SetFloat(kProjectorThrowRatio, 1.6);
        bc.SetBool(kProjectorNoCameraMapping, true);
        op->SetRelPos(Vector(200.0 * i, 0.0, 0.0));
        document->InsertObject(op, nullptr);
    }
    for (int i = 0; i < 3; ++i) document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    maxon::RunMainThreadJobs();
    return document;
}

void BM_UnchangedProjectors(benchmark::State& state) {
    BaseDocument* document = ProjectorRow(100);
    for (auto _ : state) document->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE);
    BaseDocument::Free(document);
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
    }
    BaseDocument::Free(document);
}

#define STEP(fn, name) \
    BENCHMARK(fn)->Name(name)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::kRepetitions)
STEP(BM_UnchangedProjectors, "ExecutePasses/100_unchanged_projectors");
STEP(BM_OneChangedProjector, "ExecutePasses/100_projectors_one_changed");

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"one changed among 100 / 100 unchanged", "ExecutePasses/100_projectors_one_changed",
          "ExecutePasses/100_unchanged_projectors", 0}},
        {{"100 unchanged projectors (per frame)", "ExecutePasses/100_unchanged_projectors", 1e-3},
         {"100 projectors, one changed (its build pass)", "ExecutePasses/100_projectors_one_changed", 2e-3}});
}
