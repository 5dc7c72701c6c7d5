// The viewport luma map's cell build on a room of about 219 000 base grid points (a floor of 8 x 6 faces of
// 640 cm, a back wall and 40 boxes, at cell size 10 cm), lit by 4 projectors with occlusion (depth grids of
// 512): a first build (grids and every tile) and an unchanged rebuild, on all cores, on eight threads and on
// one. Goals: a first build within one 16 ms viewport frame on eight threads, an unchanged rebuild within
// 2 ms on all cores; the wall times of threaded runs follow the cores the machine has free, so their CPU time
// (every thread's) and the load are printed beside them, and the eight threads' first build is held to at
// most 1.2 x the one-core build's CPU time (the work the threads add).
#include <benchmark/benchmark.h>

#include <random>

#include "host/document.h"
#include "host/parallel.h"
#include "host/polygon_object.h"
#include "host_frames.h"
#include "math/cone_description.h"
#include "projector/illumination/luma_overlay.h"
#include "quad_mesh.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

struct Room {
    BaseDocument* document = nullptr;
    std::vector<common_ketra::LumaBeam> beams;
    LumaMapSettings settings;
};

common_ketra::LumaBeam DownBeam(const Vector& apex) {
    common_ketra::ConeDescription cone;
    cone.apex = AsLibraryVector(apex);
    cone.screen_width = 2560.0;
    cone.aspect = 0.75;
    cone.throw_ratio = 2000.0 / 2560.0;
    cone.screen_distance = 2000.0;
    cone.lumens = 20000.0;
    const ConeLightSource light = LightSourceFromCone(cone);
    return common_ketra::MakeLumaBeam(light.light, light.inverse_frame);
}

Room& TheRoom() {
    static Room room = [] {
        Room r;
        r.document = BaseDocument::Alloc();
        std::vector<Vector> points;
        std::vector<CPolygon> polygons;
        // The floor in the plane z = 0, the back wall at y = 3840; the projectors look down along -z.
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 8; ++i)
                halyx_bench::AddQuadFace(points, polygons, Vector(640.0 * i, 640.0 * j, 0), Vector(640, 0, 0),
                                         Vector(0, 640, 0));
        halyx_bench::AddQuadFace(points, polygons, Vector(0, 3840, 0), Vector(640, 0, 0), Vector(0, 0, 640));
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> ux(200, 4900), uy(200, 3600);
        for (int k = 0; k < 40; ++k) {
            const Vector o(ux(rng), uy(rng), 0);
            const Vector x(60, 0, 0), y(0, 60, 0), z(0, 0, 60);
            halyx_bench::AddQuadFace(points, polygons, o + z, x, y);
            halyx_bench::AddQuadFace(points, polygons, o, y, x);
            halyx_bench::AddQuadFace(points, polygons, o, x, z);
            halyx_bench::AddQuadFace(points, polygons, o + y, z, x);
            halyx_bench::AddQuadFace(points, polygons, o, z, y);
            halyx_bench::AddQuadFace(points, polygons, o + x, y, z);
        }
        r.document->InsertObject(halyx_bench::MakeQuadMesh(points, polygons), nullptr);
        for (int k = 0; k < 4; ++k)
            r.beams.push_back(DownBeam(Vector(1280.0 + 2560.0 * (k % 2), 960.0 + 1920.0 * (k / 2), 2000)));
        r.settings.colourTable.assign(256, {0.5, 0.5, 0.5});
        return r;
    }();
    return room;
}

void Prepare(LumaMapOverlay& overlay, std::vector<LumaReceiverRef>& refs) {
    Room& room = TheRoom();
    std::uint64_t hash = 0;
    overlay.receiver_scene.Update(room.document, &refs, hash);
    overlay.beam_set.beams = room.beams;
}

// Threads of a build: all cores (0), one, or eight.
void UseThreads(int threads) {
    maxon::SetParallelLoopsSerial(threads == 1);
    maxon::SetParallelWorkerLimit(threads > 1 ? threads : 0);
}

// A first build after the overlay was reset (it keeps its memory, as the overlay of a document does from one
// build to the next): every depth grid and every tile anew.
template <int kThreads>
void BM_FirstBuild(benchmark::State& state) {
    UseThreads(kThreads);
    Room& room = TheRoom();
    LumaMapOverlay overlay;
    std::vector<LumaReceiverRef> refs;
    for (auto _ : state) {
        state.PauseTiming();
        overlay.Reset();
        Prepare(overlay, refs);
        state.ResumeTiming();
        BuildLumaMap(overlay, room.settings, refs);
    }
    UseThreads(0);
    state.counters["cells"] = overlay.cell_count;
    state.counters["partial"] = overlay.partial;
    state.counters["maps_ms"] = overlay.maps_ms;
    state.counters["sample_ms"] = overlay.sample_ms;
    state.counters["samples"] = overlay.samples;
}

template <int kThreads>
void BM_UnchangedRebuild(benchmark::State& state) {
    UseThreads(kThreads);
    Room& room = TheRoom();
    LumaMapOverlay overlay;
    std::vector<LumaReceiverRef> refs;
    Prepare(overlay, refs);
    BuildLumaMap(overlay, room.settings, refs);
    for (auto _ : state) {
        BuildLumaMap(overlay, room.settings, refs);
        benchmark::DoNotOptimize(overlay.cells.size());
    }
    UseThreads(0);
    state.counters["measured"] = overlay.measured;
    state.counters["tiles"] = overlay.tasks;
}

BENCHMARK(BM_FirstBuild<0>)
    ->Name("LumaMap/first_build/all_cores")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstBuild<8>)
    ->Name("LumaMap/first_build/eight_threads")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstBuild<1>)
    ->Name("LumaMap/first_build/one_core")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedRebuild<0>)
    ->Name("LumaMap/unchanged_rebuild/all_cores")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedRebuild<1>)
    ->Name("LumaMap/unchanged_rebuild/one_core")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::vector<halyx_bench::ThreadedGoal> threaded = {{"first build, eight threads / one core",
                                                              "LumaMap/first_build/eight_threads",
                                                              "LumaMap/first_build/one_core", 0.0}};
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"first build, all cores / one core", "LumaMap/first_build/all_cores",
          "LumaMap/first_build/one_core", 0.0}},
        {{"first build, eight threads (at most 16 ms)", "LumaMap/first_build/eight_threads", 16e-3, true},
         {"first build, all cores", "LumaMap/first_build/all_cores", 16e-3, true},
         {"unchanged rebuild, all cores (at most 2 ms)", "LumaMap/unchanged_rebuild/all_cores", 2e-3, true}},
        [&threaded](const halyx_bench::RatioReporter& r) { r.PrintThreadedGoals(threaded); });
}
