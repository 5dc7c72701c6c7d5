// The host's document renderer on a frame of 1280 x 720 pixels: a 12 x 10 x 4 m room with rows of seats,
// lit by four square spots with shadows, with anti-aliasing "geometry" (2 x 2 samples), on one core and on
// all cores. Goals of the frame: 3 s on one core, 0.5 s on all cores (its wall time follows the cores the
// machine has free: the CPU time of every thread and the load are printed beside it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "host/base_draw.h"
#include "host/bitmap.h"
#include "host/container.h"
#include "host/document.h"
#include "host/parallel.h"
#include "host/polygon_object.h"
#include "host/render.h"
#include "ratio_reporter.h"

namespace {

using namespace cinema;

PolygonObject* Grid(const Vector& origin, const Vector& a, const Vector& b, int n) {
    PolygonObject* op = PolygonObject::Alloc((n + 1) * (n + 1), n * n);
    Vector* p = op->GetPointW();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) p[j * (n + 1) + i] = origin + a * (Float(i) / n) + b * (Float(j) / n);
    CPolygon* f = op->GetPolygonW();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Int32 q = j * (n + 1) + i;
            f[j * n + i] = CPolygon(q, q + 1, q + n + 2, q + n + 1);
        }
    return op;
}

std::unique_ptr<BaseDocument> MakeRoom() {
    auto doc = std::make_unique<BaseDocument>();
    const Vector x(1200, 0, 0), y(0, 400, 0), z(0, 0, 1000);
    for (PolygonObject* wall : {Grid(Vector(), x, z, 40), Grid(y, x, z, 40), Grid(Vector(), x, y, 40),
                                Grid(z, x, y, 40), Grid(Vector(), z, y, 40), Grid(x, z, y, 40)})
        doc->InsertObject(wall, nullptr);
    std::mt19937 rng(5);
    std::uniform_real_distribution<Float> jitter(-5, 5);
    for (int row = 0; row < 8; ++row)
        for (int seat = 0; seat < 16; ++seat) {
            const Vector lo(150 + seat * 55 + jitter(rng), 0, 300 + row * 80);
            doc->InsertObject(Grid(lo, Vector(45, 0, 0), Vector(0, 90, 0), 2), nullptr);
            doc->InsertObject(Grid(lo + Vector(0, 45, -40), Vector(45, 0, 0), Vector(0, 0, 40), 2), nullptr);
        }
    // Four projectors on the back wall throw side by side onto the front wall (z = 0).
    for (int k = 0; k < 4; ++k) {
        BaseObject* light = BaseObject::Alloc(kLightObjectType);
        BaseContainer* bc = light->GetDataInstance();
        bc->SetInt32(LIGHT_TYPE, LIGHT_TYPE_SQUARESPOT);
        bc->SetInt32(LIGHT_SHADOWTYPE, 2);
        bc->SetFloat(LIGHT_OUTERANGLE, 2 * std::atan(150.0 / 950));
        bc->SetFloat(LIGHT_INNERANGLE, 2 * std::atan(150.0 / 950));
        bc->SetFloat(LIGHT_ASPECTRATIO, 0.5625);
        const Vector at(150 + 300 * k, 300, 960);
        light->SetMl(Matrix(at, Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
        doc->InsertObject(light, nullptr);
    }
    BaseObject* camera = doc->GetRenderBaseDraw()->GetEditorCamera();
    camera->SetMl(Matrix(Vector(600, 170, 990), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
    camera->GetDataInstance()->SetFloat(kCameraFocus, 20);
    return doc;
}

void BM_Frame(benchmark::State& state) {
    static std::unique_ptr<BaseDocument> room = MakeRoom();
    BaseContainer settings;
    settings.SetInt32(RDATA_XRES, 1280);
    settings.SetInt32(RDATA_YRES, 720);
    settings.SetInt32(RDATA_ANTIALIASING, 1);
    BaseBitmap bmp;
    maxon::SetParallelLoopsSerial(state.range(0) == 1);
    for (auto _ : state) {
        if (RenderDocument(room.get(), settings, &bmp) != RENDERRESULT::OK)
            state.SkipWithError("render failed");
    }
    maxon::SetParallelLoopsSerial(false);
}

BENCHMARK(BM_Frame)
    ->Name("Frame1280x720/one_core")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Arg(1)
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)
    ->Name("Frame1280x720/all_cores")
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Arg(0)
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv, {{"all cores / one core", "Frame1280x720/all_cores/0", "Frame1280x720/one_core/1", 0}},
        {{"the frame on one core", "Frame1280x720/one_core/1", 3.0},
         {"the frame on all cores", "Frame1280x720/all_cores/0", 0.5, true}});
}
