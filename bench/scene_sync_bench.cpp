// A still pass of the camera-mapping synchronisation over 2 000 scene objects and 8 map views (two stacked
// projectors of four units): ours, which re-examines nothing, against a reference pass that measures every
// receiver again and tests it against every view. Goal: ours within 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "halyx_build_paths.h"
#include "host/camera.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/material.h"
#include "host/module.h"
#include "host/polygon_object.h"
#include "projector/illumination/receivers_frusta.h"
#include "projector/illumination/scene_sync.h"
#include "projector/object/lookups.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ratio_reporter.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

// Counts loop steps, not boxes: every tenth step makes a null, so 2000 steps give 200 nulls and
// 1800 boxes.
constexpr int kObjects = 2000;
constexpr int kUnits = 4;

// Hand-builds the cache of a stacked projector: a root null holding one camera named
// ProjectorCamera and, per unit, a null with its own camera. Two calls with kUnits at 4 give the 8
// views the benchmark names promise, so a change to either count must be carried into those names.
void AddProjector(BaseDocument* doc, const Vector& position) {
    BaseObject* p = BaseObject::Alloc(kProjectorObjectId);
    p->SetRelPos(position);
    doc->InsertObject(p, nullptr);
    BaseObject* root = BaseObject::Alloc(kNullObjectType);
    BaseObject* camera = BaseObject::Alloc(kCameraObjectType);
    camera->SetName(String("ProjectorCamera"));
    camera->InsertUnder(root);
    for (int u = 1; u <= kUnits; ++u) {
        BaseObject* unit = BaseObject::Alloc(kNullObjectType);
        unit->GetDataInstance()->SetInt32(kStackUnitRow, u);
        unit->InsertUnderLast(root);
        BaseObject* unit_camera = BaseObject::Alloc(kCameraObjectType);
        // Unit numbers start at 1, and the null and its camera carry the same number.
        unit_camera->GetDataInstance()->SetInt32(kProjectorUnitIndex, u);
        // Equal focus and aperture give a horizontal field of 2 * atan(0.5), about 53 degrees.
        unit_camera->GetDataInstance()->SetFloat(kCameraFocus, 36.0);
        unit_camera->GetDataInstance()->SetFloat(kCameraAperture, 36.0);
        unit_camera->SetRelPos(Vector(10.0 * u, 0, 0));
        unit_camera->InsertUnder(unit);
    }
    p->SetCache(root);
    BaseMaterial* slide = BaseMaterial::Alloc();
    doc->InsertMaterial(slide);
    p->GetDataInstance()->SetLink(kProjectorSlideMaterial, slide);
}

// A hall of boxes (some under nulls, some generators), two projectors looking into it, settled.
BaseDocument* Scene(SceneSyncState& state) {
    // The static is built once, by whichever benchmark calls first; a state passed on later calls
    // is ignored. The passes below must therefore fill the same state that is timed, which is why
    // callers pass State().
    static BaseDocument* document = [&state] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        maxon::SetMainThread();
        PluginStart();
        BaseDocument* doc = BaseDocument::Alloc();
        SetActiveDocument(doc);
        BaseObject* group = nullptr;
        for (int i = 0; i < kObjects; ++i) {
            // Spreads the boxes by fixed arithmetic, so every run measures the same hall: step 101
            // lands at (737 - 1500, 311, 300 + 40) = (-763, 311, 340).
            const Vector at(std::fmod(i * 37.0, 3000.0) - 1500.0, std::fmod(i * 11.0, 400.0),
                            300.0 + (i % 50) * 40.0);
            // Step 0 makes the first null, so group is set before step 3 first inserts under it.
            if (i % 10 == 0) {
                group = BaseObject::Alloc(kNullObjectType);
                doc->InsertObject(group, nullptr);
                continue;
            }
            // Step 7 makes a cube generator at the top level, step 8 a box from BuildCubeCache
            // there, and step 9 another such box under the latest null.
            BaseObject* op =
                i % 7 == 0 ? BaseObject::Alloc(kCubeObjectType) : BuildCubeCache(Vector(30, 30, 30));
            op->SetRelPos(at);
            if (i % 3 == 0) {
                op->InsertUnderLast(group);
            } else {
                doc->InsertObject(op, nullptr);
            }
        }
        AddProjector(doc, Vector(-400, 100, 0));
        AddProjector(doc, Vector(400, 100, 0));
        // Runs the passes that do the first-time work here, outside the timed loops.
        for (int i = 0; i < 4; ++i) SyncProjectorScene(state, doc);
        return doc;
    }();
    return document;
}

// One state for the whole process, since what a pass remembers has to survive into the next for it
// to count as still.
SceneSyncState& State() {
    static SceneSyncState state;
    return state;
}

void BM_StillPass(benchmark::State& bench) {
    BaseDocument* doc = Scene(State());
    for (auto _ : bench) benchmark::DoNotOptimize(SyncProjectorScene(State(), doc));
}

// The same answer without the caches: every receiver measured and tested against every view.
void BM_FullRecheck(benchmark::State& bench) {
    // Fetched before the loop, so building the hall is not timed even if this benchmark runs
    // alone.
    BaseDocument* doc = Scene(State());
    std::vector<BaseObject*> all, receivers, projectors;
    for (auto _ : bench) {
        all.clear();
        receivers.clear();
        projectors.clear();
        ListProjectorObjects(doc->GetFirstObject(), projectors);
        std::vector<MapFrustum> frusta;
        for (BaseObject* p : projectors) {
            // Views come from the projectors' children, which AddProjector does not insert, so
            // this relies on the passes Scene has already run.
            for (BaseObject* c = p->GetDown(); c; c = c->GetNext())
                frusta.push_back(BuildMapFrustum(c, true, 16.0 / 9.0).first);
        }
        CollectReceivers(doc->GetFirstObject(), all, receivers);
        std::size_t seen = 0;
        std::array<Vector, 8> corners;
        for (BaseObject* op : receivers) {
            ComputeReceiverCorners(op, corners);
            // Counts receiver and view pairs: a box touching three frusta adds 3. There is no
            // early exit, so every pair is tested.
            for (const MapFrustum& f : frusta) seen += BoxTouchesFrustum(f, corners) ? 1 : 0;
        }
        benchmark::DoNotOptimize(seen);
    }
}

BENCHMARK(BM_StillPass)
    ->Name("SceneSync/2000_objects_8_views/still_pass/ours")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecheck)
    ->Name("SceneSync/2000_objects_8_views/full_recheck/reference")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The names repeat those registered above and must change with them; the time goal is in seconds,
// 1e-3 being 1 ms.
int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv,
                                      {{"still pass / full re-check of every receiver and view",
                                        "SceneSync/2000_objects_8_views/still_pass/ours",
                                        "SceneSync/2000_objects_8_views/full_recheck/reference", 0.0}},
                                      {{"still pass, 2 000 objects, 8 map views (at most 1 ms)",
                                        "SceneSync/2000_objects_8_views/still_pass/ours", 1e-3}});
}
