// The lens-shift searches run at every step of a shift drag. Each benchmark asks for the fitting shift
// nearest to a request just outside the image circle, as a drag past the limit does, on a polygon of N
// points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "math/feasible_shift.h"
#include "math/rig_shift_solvers.h"
#include "math/stack_grid.h"

namespace {

using common_ketra::ImageCirclePolygon;
using common_ketra::Point2D;

// A lens image circle: an ellipse of N points (convex), or with every other point pulled in (concave).
ImageCirclePolygon Circle(int n, bool concave) {
    ImageCirclePolygon p;
    p.aspect = 0.5625;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double k = concave && i % 2 == 1 ? 0.93 : 1.0;
        p.points.push_back({k * 1.1 * std::cos(a), k * 0.8 * std::sin(a)});
    }
    return p;
}

std::vector<Point2D> RigProbes(int units, int cross) {
    const common_ketra::StackGrid grid{1, units, cross, 0.35, 0.6};
    std::vector<Point2D> probes;
    grid.UnitOffsets(4.0, probes);
    return probes;
}

template <bool kConcave, int kUnits, int kCross>
void BM_NearestShiftOnSegments(benchmark::State& state) {
    const ImageCirclePolygon p = Circle(static_cast<int>(state.range(0)), kConcave);
    const std::vector<Point2D> probes = RigProbes(kUnits, kCross);
    double h = 0, v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            common_ketra::NearestShiftOnSegments(0.55, 0.35, 0.5, 0.28125, p, 0.0, probes, h, v));
    }
    state.SetComplexityN(state.range(0));
}

template <bool kConcave, int kUnits, int kCross>
void BM_NearestFeasibleShift(benchmark::State& state) {
    const ImageCirclePolygon p = Circle(static_cast<int>(state.range(0)), kConcave);
    const std::vector<Point2D> probes = RigProbes(kUnits, kCross);
    double h = 0, v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            common_ketra::NearestFeasibleShift(0.55, 0.35, 0.5, 0.28125, p, 0.0, probes, h, v));
    }
    state.SetComplexityN(state.range(0));
}

// One whole drag step: hold the dragged shift, then the drag gain for the next step.
void BM_ShiftDragStep(benchmark::State& state) {
    const ImageCirclePolygon p = Circle(static_cast<int>(state.range(0)), false);
    const std::vector<Point2D> probes = RigProbes(2, 1);
    for (auto _ : state) {
        const Point2D s = common_ketra::HoldShiftNearest(0.55, 0.35, 0.0, 0.0, p, probes, true);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(common_ketra::ShiftDragGain(p, probes, 400.0, 10, 0.02));
    }
    state.SetComplexityN(state.range(0));
}

#define POINT_COUNTS RangeMultiplier(2)->Range(8, 256)->Complexity()

BENCHMARK(BM_NearestShiftOnSegments<false, 1, 1>)->Name("NearestShiftOnSegments/convex/single")->POINT_COUNTS;
BENCHMARK(BM_NearestShiftOnSegments<true, 1, 1>)->Name("NearestShiftOnSegments/concave/single")->POINT_COUNTS;
BENCHMARK(BM_NearestShiftOnSegments<true, 2, 2>)->Name("NearestShiftOnSegments/concave/rig2x2")->POINT_COUNTS;
BENCHMARK(BM_NearestFeasibleShift<false, 1, 1>)->Name("NearestFeasibleShift/convex/single")->POINT_COUNTS;
BENCHMARK(BM_NearestFeasibleShift<false, 2, 2>)->Name("NearestFeasibleShift/convex/rig2x2")->POINT_COUNTS;
BENCHMARK(BM_NearestFeasibleShift<true, 1, 1>)->Name("NearestFeasibleShift/concave/single")->POINT_COUNTS;
BENCHMARK(BM_NearestFeasibleShift<true, 2, 2>)->Name("NearestFeasibleShift/concave/rig2x2")->POINT_COUNTS;
BENCHMARK(BM_ShiftDragStep)->Name("ShiftDragStep/convex/rig2x1")->POINT_COUNTS;

}  // namespace
