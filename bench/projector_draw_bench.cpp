// The viewport drawing of projectors: both passes of 20 projectors (cones, beam fade, screens, lens
// previews, banking rings, handle icons and lens-shift pads) recorded into one view, beside the bare
// recording of as many drawing calls. Goal: 4 ms for the 20 (a quarter of a 60 Hz frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/module.h"
#include "plugin_main.h"
#include "projector/object/projector_generator.h"
#include "projector/object/projector_params.h"
#include "projector/projector_functions.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

constexpr int kProjectors = 20;

struct DrawScene {
    BaseDocument* document = nullptr;
    BaseDraw* view = nullptr;
    std::vector<BaseObject*> projectors;
    std::size_t calls = 0;
};

DrawScene& Scene() {
    static DrawScene scene = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        DrawScene s;
        s.document = BaseDocument::Alloc();
        s.view = s.document->GetActiveBaseDraw();
        Matrix camera;
        camera.off = Vector(0.0, 200.0, -3000.0);
        s.view->GetEditorCamera()->SetMg(camera);
        const Matrix beam(Vector(), Vector(-1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, -1.0));
        for (int i = 0; i < kProjectors; ++i) {
            BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
            BaseContainer& bc = *op->GetDataInstance();
            bc.SetInt32(kProjectorKind, kCustomProjector);
            bc.SetFloat(kProjectorScreenWidth, 200.0);
            bc.SetFloat(kProjectorThrowRatio, 1.5);
            bc.SetBool(kShowUnselected, true);
            bc.SetBool(kShowNominalScreen, true);
            if (i % 2 == 0) {
                bc.SetBool(kStackEnabled, true);
                bc.SetInt32(kStackUnits, 2);
            }
            Matrix m;
            m.off = Vector(-1900.0 + 200.0 * i, 0.0, 0.0);
            op->SetMg(m);
            s.document->InsertObject(op, nullptr);
            ProjectorGenerator& g = *op->GetNodeData<ProjectorGenerator>();
            g.beam_frame = beam;
            g.unbanked_beam_frame = beam;
            g.anchor = m.off + Vector(0.0, 0.0, 300.0);
            g.anchor_valid = true;
            g.RefreshCustomShiftZone(bc);
            s.projectors.push_back(op);
        }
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
    ->Repetitions(halyx_bench::kRepetitions);
BENCHMARK(BM_RecordLines)
    ->Name("ProjectorDraw/as_many_recorded_lines")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(halyx_bench::kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"projector drawing: 20 projectors / as many bare recorded calls",
          "ProjectorDraw/20_projectors_both_passes", "ProjectorDraw/as_many_recorded_lines", 0}},
        {{"both passes of 20 projectors", "ProjectorDraw/20_projectors_both_passes", 4e-3}});
}
