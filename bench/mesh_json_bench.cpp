// Mesh JSON of a large polygon object: WriteMeshJson of a one-million-point object with a few probes against
// a plain loop that transforms the same points once into an array (the least any answer with bounds must
// do). Goal: at most 1.5 times the plain loop. The machine's load is printed first, since it is shared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "function_catalogue/mesh_json.h"
#include "host/polygon_object.h"
#include "ratio_reporter.h"

namespace {

using cinema::CPolygon;
using cinema::Int32;
using cinema::Matrix;
using cinema::PolygonObject;
using cinema::Vector;

constexpr Int32 kSide = 1000;  // 1000 x 1000 points

// A wavy grid of a million points and its quads, made once.
const PolygonObject& MillionPointMesh() {
    static PolygonObject* mesh = [] {
        PolygonObject* m = PolygonObject::Alloc(kSide * kSide, (kSide - 1) * (kSide - 1));
        Vector* points = m->GetPointW();
        for (Int32 j = 0; j < kSide; ++j) {
            for (Int32 i = 0; i < kSide; ++i) {
                points[j * kSide + i] = Vector(i * 0.5, j * 0.5, ((i * 7 + j * 3) % 11) * 0.25);
            }
        }
        CPolygon* polygons = m->GetPolygonW();
        for (Int32 j = 0; j + 1 < kSide; ++j) {
            for (Int32 i = 0; i + 1 < kSide; ++i) {
                const Int32 a = j * kSide + i;
                polygons[j * (kSide - 1) + i] = CPolygon(a, a + 1, a + 1 + kSide, a + kSide);
            }
        }
        return m;
    }();
    return *mesh;
}

// A turned and moved placement, so that every point goes through the whole matrix.
const Matrix kPlacement({12.5, -3.0, 40.0}, {0.8, 0.6, 0.0}, {-0.6, 0.8, 0.0}, {0.0, 0.0, 1.0});

void BM_WriteMeshJson(benchmark::State& state) {
    const PolygonObject& mesh = MillionPointMesh();
    const nlohmann::json probe = {{"vertices", {0, 4711, 999999}}, {"faces", {0, 123456}}};
    for (auto _ : state) {
        nlohmann::json answer = cinema::WriteMeshJson(mesh, probe, kPlacement);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_WriteMeshJson)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

// The reference: every point transformed once into metres with Z negated, into an array of its own.
void BM_TransformPointsOnce(benchmark::State& state) {
    const PolygonObject& mesh = MillionPointMesh();
    const std::vector<Vector>& source = mesh.Points();
    for (auto _ : state) {
        std::vector<Vector> points(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            const Vector q = kPlacement * source[i];
            points[i] = Vector(q.x * 0.01, q.y * 0.01, q.z * -0.01);
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformPointsOnce)->Unit(benchmark::kMillisecond)->Repetitions(halyx_bench::Repetitions());

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"mesh JSON of 1M points / plain transform", "BM_WriteMeshJson", "BM_TransformPointsOnce", 1.5}});
}
