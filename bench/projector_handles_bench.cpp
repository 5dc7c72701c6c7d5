// The hover test of projector handles: one mouse position tested against 20 projectors of one view (each
// with a target, the banking ring and a lens-shift pad), missing all of them so that every test of the
// hit search runs; beside it, the bare screen test of their 200 handle points. Goal: 1 ms for the 20.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/handles.h"
#include "projector_row.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

constexpr int kProjectors = 20;

using HandleScene = halyx_bench::ProjectorRow;

HandleScene& Scene() {
    static HandleScene scene = halyx_bench::MakeProjectorRow(kProjectors, false);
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
    ->Repetitions(halyx_bench::Repetitions());
BENCHMARK(BM_HandlePointsInRange)
    ->Name("HandlePoints/200_points")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"handle hover: 20 projectors / their 200 handle points", "HandleHover/20_projectors",
          "HandlePoints/200_points", 0}},
        {{"handle hover over 20 projectors", "HandleHover/20_projectors", 1e-3}});
}
