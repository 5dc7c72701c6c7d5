// The hover test of projector handles: one mouse position tested against 20 projectors of one view (each
// with a target, the banking ring and a lens-shift pad), missing all of them so that every test of the
// hit search runs; beside it, the bare screen test of their 200 handle points. Goal: 1 ms for the 20.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/handles.h"
#include "host/module.h"
#include "plugin_main.h"
#include "projector/object/projector_generator.h"
#include "projector/object/projector_params.h"
#include "projector/projector_functions.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

constexpr int kProjectors = 20;

struct HandleScene {
    BaseDocument* document = nullptr;
    BaseDraw* view = nullptr;
    std::vector<BaseObject*> projectors;
};

HandleScene& Scene() {
    static HandleScene scene = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        HandleScene s;
        s.document = BaseDocument::Alloc();
        s.view = s.document->GetActiveBaseDraw();
        Matrix camera;
        camera.off = Vector(0.0, 0.0, -3000.0);
        s.view->GetEditorCamera()->SetMg(camera);
        for (int i = 0; i < kProjectors; ++i) {
            BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
            BaseContainer& bc = *op->GetDataInstance();
            bc.SetInt32(kProjectorKind, kCustomProjector);
            bc.SetFloat(kProjectorScreenWidth, 200.0);
            bc.SetFloat(kProjectorThrowRatio, 1.5);
            bc.SetBool(kShowUnselected, true);
            Matrix m;
            m.off = Vector(-1900.0 + 200.0 * i, 0.0, 0.0);
            op->SetMg(m);
            s.document->InsertObject(op, nullptr);
            ProjectorGenerator& g = *op->GetNodeData<ProjectorGenerator>();
            g.unbanked_beam_frame = Matrix();
            g.anchor = m.off + Vector(0.0, 0.0, 300.0);
            g.anchor_valid = true;
            g.RefreshCustomShiftZone(bc);
            s.projectors.push_back(op);
        }
        return s;
    }();
    return scene;
}

void BM_HoverDetectHandle(benchmark::State& state) {
    HandleScene& s = Scene();
    Int32 hits = 0;
    for (auto _ : state) {
        for (BaseObject* op : s.projectors) hits += HoverObjectHandle(s.view, op, 3, 3, 0) >= 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
}

void BM_HandlePointsInRange(benchmark::State& state) {
    HandleScene& s = Scene();
    std::vector<Vector> points;
    for (BaseObject* op : s.projectors) {
        for (Int32 id = 0; id < 10; ++id) {
            HandleInfo info;
            op->GetNodeData<ProjectorGenerator>()->GetHandle(op, id, info);
            points.push_back(op->GetMg() * info.position);
        }
    }
    Int32 hits = 0;
    for (auto _ : state) {
        for (const Vector& p : points) hits += s.view->PointInRange(s.view->WS(p), 3, 3) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
}

BENCHMARK(BM_HoverDetectHandle)
    ->Name("HandleHover/20_projectors")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::kRepetitions);
BENCHMARK(BM_HandlePointsInRange)
    ->Name("HandlePoints/200_points")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"handle hover: 20 projectors / their 200 handle points", "HandleHover/20_projectors",
          "HandlePoints/200_points", 0}},
        {{"handle hover over 20 projectors", "HandleHover/20_projectors", 1e-3}});
}
