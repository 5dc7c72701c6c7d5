// One lux measurement at a point (what a cursor move of the "Lux Meter" costs): 8 projectors near the
// ceiling of a hall of 100 000 triangles (walls, floor and 1750 seat boxes, in centimetres), every light
// tested for occlusion through the colliders the measure keeps. Goal: under 1 ms per measurement.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "hall_scene.h"
#include "halyx_build_paths.h"
#include "host/document.h"
#include "host/module.h"
#include "host/polygon_object.h"
#include "projector/illumination/lux_measure.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "ratio_reporter.h"
#include "startup/plugin_main.h"

namespace {

using namespace cinema;

struct HallScene {
    BaseDocument* document = nullptr;
    std::vector<Vector> probes;
};

HallScene& Scene() {
    static HallScene scene = [] {
        SetPluginPath(Filename(HALYX_BENCH_PLUGIN_ROOT));
        PluginStart();
        HallScene s;
        s.document = BaseDocument::Alloc();
        halyx_bench::HallMesh m;
        std::mt19937 rng(11);
        halyx_bench::BuildHall(m, rng);
        PolygonObject* hall =
            PolygonObject::Alloc(static_cast<Int32>(m.points.size()), static_cast<Int32>(m.triangles.size()));
        std::copy(m.points.begin(), m.points.end(), hall->GetPointW());
        std::copy(m.triangles.begin(), m.triangles.end(), hall->GetPolygonW());
        hall->Message(kMsgUpdate);
        s.document->InsertObject(hall, nullptr);
        // Eight projectors 7 m up, looking down, 6 m wide pictures at 6 m.
        for (int k = 0; k < 8; ++k) {
            BaseObject* p = BaseObject::Alloc(kProjectorObjectId);
            BaseContainer& bc = *p->GetDataInstance();
            bc.SetInt32(kProjectorKind, kCustomProjector);
            bc.SetFloat(kProjectorScreenWidth, 600.0);
            bc.SetFloat(kProjectorThrowRatio, 1.0);
            bc.SetInt32(kProjectorMatrixH, 1920);
            p->SetMl(Matrix(Vector(1000.0 + 600.0 * (k % 4), 700.0, 1000.0 + 1000.0 * (k / 4)),
                            Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0)));
            s.document->InsertObject(p, nullptr);
        }
        std::uniform_real_distribution<Float> px(1000, 3000), pz(1000, 2000);
        for (int i = 0; i < 256; ++i) s.probes.emplace_back(px(rng), 0.0, pz(rng));
        return s;
    }();
    return scene;
}

void BM_MeasureAt(benchmark::State& state) {
    HallScene& s = Scene();
    LuxSceneMeasure measure;
    measure.MeasureAt(s.document, s.probes[0], true, nullptr);  // builds the colliders once
    std::size_t i = 0;
    std::size_t lit = 0;
    for (auto _ : state) {
        measure.MeasureAt(s.document, s.probes[i++ % s.probes.size()], true, nullptr);
        lit += measure.contributions.size();
    }
    benchmark::DoNotOptimize(lit);
    state.counters["lights_per_point"] = static_cast<double>(lit) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_MeasureAt)
    ->Name("MeasureAt/8_projectors_100k_triangles/ours")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv, {},
        {{"one MeasureAt, 8 projectors (at most 1 ms)", "MeasureAt/8_projectors_100k_triangles/ours", 1e-3}});
}
