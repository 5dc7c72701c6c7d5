// A 1280 x 720 render of a room (back wall, side walls, floor, six boxes) lit by 4 projectors, with the "Luma
// Map" video post tinting it (shadows on: depth grids of 512), on all cores and on one; beside it the same
// frame without the video post, so that the luma pass is the difference. Goals: the whole frame within 0.5 s
// on all cores (3 s on one), the luma pass within 50 ms of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "halyx_build_paths.h"
#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/document.h"
#include "host/module.h"
#include "host/parallel.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "host/render_data.h"
#include "projector/illumination/luma_settings.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "quad_mesh.h"
#include "ratio_reporter.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

struct LumaRoom {
    BaseDocument* document = nullptr;
    BaseVideoPost* post = nullptr;
    BaseContainer settings;
};

LumaRoom& Room() {
    static LumaRoom room = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        LumaRoom r;
        r.document = BaseDocument::Alloc();
        std::vector<Vector> points;
        std::vector<CPolygon> polygons;
        halyx_bench::AddQuadFace(points, polygons, Vector(-800, 0, 0), Vector(1600, 0, 0),
                                 Vector(0, 500, 0));  // back
        halyx_bench::AddQuadFace(points, polygons, Vector(-800, 0, 0), Vector(0, 0, 1200),
                                 Vector(1600, 0, 0));  // floor
        halyx_bench::AddQuadFace(points, polygons, Vector(-800, 0, 1200), Vector(0, 0, -1200),
                                 Vector(0, 500, 0));  // left
        halyx_bench::AddQuadFace(points, polygons, Vector(800, 0, 0), Vector(0, 0, 1200),
                                 Vector(0, 500, 0));  // right
        for (int k = 0; k < 6; ++k) {
            const Vector o(-600.0 + 220.0 * k, 0.0, 150.0 + 60.0 * (k % 3));
            const Vector x(80, 0, 0), y(0, 80 + 20 * k, 0), z(0, 0, 80);
            halyx_bench::AddQuadFace(points, polygons, o + z, x, y);
            halyx_bench::AddQuadFace(points, polygons, o + y, z, x);
            halyx_bench::AddQuadFace(points, polygons, o, y, z);
            halyx_bench::AddQuadFace(points, polygons, o + x, z, y);
        }
        r.document->InsertObject(halyx_bench::MakeQuadMesh(points, polygons), nullptr);
        for (int i = 0; i < 4; ++i) {
            BaseObject* op = BaseObject::Alloc(kProjectorObjectId);
            BaseContainer& bc = *op->GetDataInstance();
            bc.SetInt32(kProjectorKind, kCustomProjector);
            bc.SetFloat(kProjectorScreenWidth, 420.0);
            bc.SetFloat(kProjectorThrowRatio, 1.6);
            bc.SetFloat(kCustomLumens, 8000.0);
            op->SetRelPos(Vector(-600.0 + 400.0 * i, 250.0, 672.0));
            r.document->InsertObject(op, nullptr);
        }
        r.post = BaseVideoPost::Alloc(kLumaMapVideoPostId);
        r.document->GetActiveRenderData()->InsertVideoPostLast(r.post);
        r.document->GetActiveBaseDraw()->GetEditorCamera()->SetMg(
            Matrix(Vector(0.0, 250.0, 1500.0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
        r.settings.SetInt32(RDATA_XRES, 1280);
        r.settings.SetInt32(RDATA_YRES, 720);
        r.settings.SetInt32(RDATA_ANTIALIASING, 1);
        return r;
    }();
    return room;
}

// The seconds of one render; a render that fails stops the benchmark with its code.
double RenderSeconds(LumaRoom& room, BaseBitmap& bitmap, benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    const RENDERRESULT result = RenderDocument(room.document, room.settings, &bitmap);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != RENDERRESULT::OK) {
        state.SkipWithError(
            ("the render failed (code " + std::to_string(static_cast<int>(result)) + ")").c_str());
        return -1.0;
    }
    return seconds;
}

// Each iteration renders the frame without and with the video post; the time kept is the frame with it, the
// counter luma_ms the mean difference.
template <bool kOneCore>
void BM_Frame(benchmark::State& state) {
    LumaRoom& room = Room();
    maxon::SetParallelLoopsSerial(kOneCore);
    BaseBitmap bitmap;
    double luma = 0.0;
    for (auto _ : state) {
        room.post->SetEnabled(false);
        const double plain = RenderSeconds(room, bitmap, state);
        room.post->SetEnabled(true);
        const double with_luma = plain < 0 ? -1.0 : RenderSeconds(room, bitmap, state);
        if (with_luma < 0) break;
        luma += with_luma - plain;
        state.SetIterationTime(with_luma);
    }
    maxon::SetParallelLoopsSerial(false);
    state.counters["luma_ms"] = 1e3 * luma / static_cast<double>(state.iterations());
}

template <bool kOneCore>
void BM_PlainFrame(benchmark::State& state) {
    LumaRoom& room = Room();
    maxon::SetParallelLoopsSerial(kOneCore);
    BaseBitmap bitmap;
    room.post->SetEnabled(false);
    for (auto _ : state) {
        const double seconds = RenderSeconds(room, bitmap, state);
        if (seconds < 0) break;
        state.SetIterationTime(seconds);
    }
    room.post->SetEnabled(true);
    maxon::SetParallelLoopsSerial(false);
}

BENCHMARK(BM_Frame<false>)
    ->Name("LumaRender/frame/all_cores")
    ->UseManualTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame<true>)
    ->Name("LumaRender/frame/one_core")
    ->UseManualTime()
    ->Iterations(halyx_bench::Sized(2, 1))
    ->Repetitions(halyx_bench::Repetitions(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrame<false>)
    ->Name("LumaRender/without_luma/all_cores")
    ->UseManualTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"frame, all cores / one core", "LumaRender/frame/all_cores", "LumaRender/frame/one_core", 0.0},
         {"frame with / without the luma pass, all cores", "LumaRender/frame/all_cores",
          "LumaRender/without_luma/all_cores", 0.0}},
        {{"frame, all cores (at most 0.5 s)", "LumaRender/frame/all_cores", 0.5},
         {"frame, one core (at most 3 s)", "LumaRender/frame/one_core", 3.0}});
}
