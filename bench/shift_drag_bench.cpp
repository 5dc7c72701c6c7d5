// One step of a lens-shift drag as the generator runs it: the allowed shift nearest to the dragged one on a
// 64-point image-circle outline with four rig probes, and the gain of the drag near the outline's edge. The
// wanted shift lies outside the zone (the search runs) beside one inside it (the containment test only).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "projector/object/projector_generator.h"
#include "projector/object/shift_functions.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

// A circle of radius 1.4 image widths (64 points), aspect 0.5625, and the probes of a 2 x 2 rig.
void LoadZone(ProjectorGenerator& g) {
    std::vector<common_ketra::Point2D> outline;
    constexpr int kPoints = 64;
    for (int i = 0; i < kPoints; ++i) {
        const double a = 2.0 * M_PI * i / kPoints;
        outline.push_back({1.4 * std::cos(a), 1.4 * std::sin(a)});
    }
    g.SetShiftZone(outline, 1.0, 0.5625);
    g.shift_zone_probes = {{0.05, 0.03}, {-0.05, 0.03}, {0.05, -0.03}, {-0.05, -0.03}};
    g.drag_state.shift_start_h = 0.1;
    g.drag_state.shift_start_v = 0.05;
}

template <bool outside>
void BM_ShiftDragStep(benchmark::State& state) {
    ProjectorGenerator g;
    LoadZone(g);
    int step = 0;
    for (auto _ : state) {
        const double t = (step++ % 64) * 0.01;
        const double h = outside ? 1.2 + t : 0.1 + t * 0.2;
        const common_ketra::Point2D shift = HoldShiftNearestOnObject(g, h, 0.3);
        benchmark::DoNotOptimize(shift);
        benchmark::DoNotOptimize(g.ShiftDragGain(400.0));
    }
}
#define STEP(fn, name) \
    BENCHMARK(fn)->Name(name)->Unit(benchmark::kMicrosecond)->Repetitions(halyx_bench::Repetitions())
STEP(BM_ShiftDragStep<true>, "ShiftDragStep/outside_64_points_4_probes");
STEP(BM_ShiftDragStep<false>, "ShiftDragStep/inside_64_points_4_probes");

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"lens-shift drag step: outside / inside the zone", "ShiftDragStep/outside_64_points_4_probes",
          "ShiftDragStep/inside_64_points_4_probes", 0}},
        {{"lens-shift drag step, 64 points, 4 probes (outside)", "ShiftDragStep/outside_64_points_4_probes",
          50e-6}});
}
