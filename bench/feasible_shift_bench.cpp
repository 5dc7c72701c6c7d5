// The lens-shift searches run at every step of a shift drag. Each benchmark asks for the fitting shift
// nearest to a request just outside the image circle, as a drag past the limit does, on a polygon of N
// points, beside the searches as they were (every candidate of every segment pair formed, every fitting
// test over every edge). "ours" asks with the same polygon, half-sizes and probes as the call before, as a
// drag does, so the fitting region is kept; "ours_new_region" changes the polygon every call, so each call
// builds its region anew.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "math/feasible_shift.h"
#include "math/rig_shift_solvers.h"
#include "math/stack_grid.h"
#include "ratio_reporter.h"
#include "reference/feasible_shift_reference.h"

namespace {

using common_ketra::ImageCirclePolygon;
using common_ketra::Point2D;

// A lens image circle: an ellipse of N points (convex), or with every other point pulled in (concave).
ImageCirclePolygon Circle(int n, bool concave, double scale = 1.0) {
    ImageCirclePolygon p;
    p.aspect = 0.5625;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double k = concave && i % 2 == 1 ? 0.93 : 1.0;
        p.points.push_back({scale * k * 1.1 * std::cos(a), scale * k * 0.8 * std::sin(a)});
    }
    return p;
}

std::vector<Point2D> RigProbes(int units, int cross) {
    const common_ketra::StackGrid grid{1, units, cross, 0.35, 0.6};
    std::vector<Point2D> probes;
    grid.UnitOffsets(4.0, probes);
    return probes;
}

enum class Variant { kReference, kOurs, kOursNewRegion };

using Search = bool (*)(double, double, double, double, const ImageCirclePolygon&, double,
                        std::span<const Point2D>, double&, double&);

template <Search kReference, Search kOurs, bool kConcave, int kUnits, int kCross, Variant kVariant>
void BM_Search(benchmark::State& state) {
    // Two circles a hair apart: the new-region variant alternates between them.
    const ImageCirclePolygon circles[2] = {Circle(static_cast<int>(state.range(0)), kConcave),
                                           Circle(static_cast<int>(state.range(0)), kConcave, 1.0000001)};
    const std::vector<Point2D> probes = RigProbes(kUnits, kCross);
    const Search search = kVariant == Variant::kReference ? kReference : kOurs;
    double h = 0, v = 0;
    int k = 0;
    for (auto _ : state) {
        const ImageCirclePolygon& p = circles[kVariant == Variant::kOursNewRegion ? (k++ & 1) : 0];
        benchmark::DoNotOptimize(search(0.55, 0.35, 0.5, 0.28125, p, 0.0, probes, h, v));
    }
    state.SetComplexityN(state.range(0));
}

constexpr Search kSegmentsReference = common_ketra::reference::NearestShiftOnSegments;
constexpr Search kSegments = common_ketra::NearestShiftOnSegments;
constexpr Search kNearestReference = common_ketra::reference::NearestFeasibleShift;
constexpr Search kNearest = common_ketra::NearestFeasibleShift;

// One whole drag step: hold the dragged shift, then the drag gain for the next step.
template <bool kConcave, int kUnits, int kCross, bool kReference>
void BM_ShiftDragStep(benchmark::State& state) {
    const ImageCirclePolygon p = Circle(static_cast<int>(state.range(0)), kConcave);
    const std::vector<Point2D> probes = RigProbes(kUnits, kCross);
    for (auto _ : state) {
        Point2D s;
        if (kReference) {
            // Hold the dragged shift as the solver does, with the searches as they were.
            const double hw = common_ketra::ImageCircleHalfWidth(p),
                         hh = common_ketra::ImageCircleHalfHeight(p);
            if (!common_ketra::ShiftFits(0.55, 0.35, hw, hh, p, 0.0, probes) &&
                common_ketra::reference::NearestFeasibleShift(0.55, 0.35, hw, hh, p, 0.0, probes, s.x, s.y))
                s = common_ketra::SnapShiftPairToDisplayPrecision(s.x, s.y, p.aspect);
        } else {
            s = common_ketra::HoldShiftNearest(0.55, 0.35, 0.0, 0.0, p, probes, true);
        }
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(common_ketra::ShiftDragGain(p, probes, 400.0, 10, 0.02));
    }
    state.SetComplexityN(state.range(0));
}

#define POINT_COUNTS RangeMultiplier(2)->Range(8, 256)->Repetitions(halyx_bench::Repetitions())
#define SEARCH(kind, concave, units, cross, name)                                                     \
    BENCHMARK(BM_Search<k##kind##Reference, k##kind, concave, units, cross, Variant::kReference>)     \
        ->Name(name "/reference")                                                                     \
        ->POINT_COUNTS;                                                                               \
    BENCHMARK(BM_Search<k##kind##Reference, k##kind, concave, units, cross, Variant::kOurs>)          \
        ->Name(name "/ours")                                                                          \
        ->POINT_COUNTS;                                                                               \
    BENCHMARK(BM_Search<k##kind##Reference, k##kind, concave, units, cross, Variant::kOursNewRegion>) \
        ->Name(name "/ours_new_region")                                                               \
        ->POINT_COUNTS

SEARCH(Segments, false, 1, 1, "NearestShiftOnSegments/convex/single");
SEARCH(Segments, true, 1, 1, "NearestShiftOnSegments/concave/single");
SEARCH(Segments, true, 2, 2, "NearestShiftOnSegments/concave/rig2x2");
SEARCH(Nearest, false, 1, 1, "NearestFeasibleShift/convex/single");
SEARCH(Nearest, false, 2, 2, "NearestFeasibleShift/convex/rig2x2");
SEARCH(Nearest, true, 1, 1, "NearestFeasibleShift/concave/single");
SEARCH(Nearest, true, 2, 2, "NearestFeasibleShift/concave/rig2x2");
BENCHMARK(BM_ShiftDragStep<false, 2, 1, true>)->Name("ShiftDragStep/convex/rig2x1/reference")->POINT_COUNTS;
BENCHMARK(BM_ShiftDragStep<false, 2, 1, false>)->Name("ShiftDragStep/convex/rig2x1/ours")->POINT_COUNTS;
BENCHMARK(BM_ShiftDragStep<true, 2, 2, true>)->Name("ShiftDragStep/concave/rig2x2/reference")->POINT_COUNTS;
BENCHMARK(BM_ShiftDragStep<true, 2, 2, false>)->Name("ShiftDragStep/concave/rig2x2/ours")->POINT_COUNTS;

}  // namespace

// Goals: every search within 1 ms at 256 points, a drag step with the region kept within 50 us.
int main(int argc, char** argv) {
    std::vector<halyx_bench::Ratio> ratios;
    std::vector<halyx_bench::TimeGoal> goals;
    for (const char* search :
         {"NearestShiftOnSegments/convex/single", "NearestShiftOnSegments/concave/single",
          "NearestShiftOnSegments/concave/rig2x2", "NearestFeasibleShift/convex/single",
          "NearestFeasibleShift/convex/rig2x2", "NearestFeasibleShift/concave/single",
          "NearestFeasibleShift/concave/rig2x2", "ShiftDragStep/convex/rig2x1",
          "ShiftDragStep/concave/rig2x2"}) {
        for (const char* n : {"32", "256"}) {
            for (const char* variant : {"ours", "ours_new_region"}) {
                const std::string s = search;
                if (s.starts_with("ShiftDragStep") && std::string(variant) != "ours") continue;
                ratios.push_back({s + " " + variant + " / reference, " + n + " points",
                                  s + "/" + variant + "/" + n, s + "/reference/" + n, 0});
                if (std::string(n) != "256") continue;
                if (s.starts_with("ShiftDragStep")) {
                    goals.push_back({s + ", 256 points", s + "/ours/256", 50e-6});
                } else {
                    goals.push_back({s + " " + variant + ", 256 points", s + "/" + variant + "/256", 1e-3});
                }
            }
        }
    }
    return halyx_bench::RunWithRatios(argc, argv, ratios, goals);
}
