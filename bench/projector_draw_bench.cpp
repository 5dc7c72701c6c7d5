// The viewport drawing of projectors: both passes of 20 projectors (cones, beam fade, screens, lens
// previews, banking rings, handle icons and lens-shift pads) recorded into one view, beside the bare
// recording of as many drawing calls. Goal: 4 ms for the 20 (a quarter of a 60 Hz frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "projector_row.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

constexpr int kProjectors = 20;

struct DrawScene : halyx_bench::ProjectorRow {
    std::size_t calls = 0;
};

DrawScene& Scene() {
    static DrawScene scene = [] {
        DrawScene s;
        static_cast<halyx_bench::ProjectorRow&>(s) = halyx_bench::MakeProjectorRow(kProjectors, true);
        DrawView(s.document, s.view);
        s.calls = s.view->GetDrawLog().size();
        return s;
    }();
    return scene;
}

void BM_DrawProjectors(benchmark::State& state) {
    DrawScene& s = Scene();
    for (auto _ : state) {
        DrawView(s.document, s.view);
        benchmark::DoNotOptimize(s.view->GetDrawLog().size());
    }
}

void BM_RecordLines(benchmark::State& state) {
    DrawScene& s = Scene();
    for (auto _ : state) {
        s.view->BeginDrawing();
        for (std::size_t i = 0; i < s.calls; ++i) s.view->DrawLine(Vector(), Vector(1.0, 0.0, 0.0), 0);
        benchmark::DoNotOptimize(s.view->GetDrawLog().size());
    }
}

BENCHMARK(BM_DrawProjectors)
    ->Name("ProjectorDraw/20_projectors_both_passes")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());
BENCHMARK(BM_RecordLines)
    ->Name("ProjectorDraw/as_many_recorded_lines")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"projector drawing: 20 projectors / as many bare recorded calls",
          "ProjectorDraw/20_projectors_both_passes", "ProjectorDraw/as_many_recorded_lines", 0}},
        {{"both passes of 20 projectors", "ProjectorDraw/20_projectors_both_passes", 4e-3}});
}
