// Illuminance at one point, per call; the "allocs" counter reports heap allocations per call
// (the per-point paths are meant to allocate nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "math/light_source.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The counting operators below pair malloc with free; GCC, seeing the replaced operator new inlined into a
// delete, takes the pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace common_ketra;

std::vector<ProjectorLightSource> SceneLights(int count) {
    std::vector<ProjectorLightSource> lights;
    for (int i = 0; i < count; ++i) {
        lights.push_back(MakeProjectorLightSource("Projector with a long enough name " + std::to_string(i),
                                                  {0.3 * i, 0.1 * i, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 3.0,
                                                  0.5625, 1.6, 4.8, 0.05, 0.1, 12000, 0.09));
    }
    return lights;
}

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_ProjectToImage(benchmark::State& state) {
    const ProjectorLightSource light = SceneLights(1)[0];
    const Matrix4x4 inv = light.frame.Inverse();
    const Vector3D p(0.2, 0.3, 4.0);
    const long before = g_allocations.load();
    for (auto _ : state) {
        double lux = 0;
        benchmark::DoNotOptimize(light.ProjectToImage(inv, p, lux));
        benchmark::DoNotOptimize(lux);
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_ProjectToImage);

void BM_LocatePoint(benchmark::State& state) {
    const ProjectorLightSource light = SceneLights(1)[0];
    const Vector3D p(0.2, 0.3, 4.0);
    const long before = g_allocations.load();
    for (auto _ : state) {
        double lux = 0, dist = 0;
        benchmark::DoNotOptimize(light.LocatePoint(p, lux, dist));
        benchmark::DoNotOptimize(lux);
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_LocatePoint);

void BM_TotalIlluminancePrepared(benchmark::State& state) {
    const std::vector<ProjectorLightSource> lights = SceneLights(static_cast<int>(state.range(0)));
    const std::vector<PreparedLightSource> prepared = PrepareLightSources(lights);
    const Vector3D p(0.2, 0.3, 4.0);
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(TotalIlluminanceAtPoint(prepared, p));
    CountAllocations(state, before);
}
BENCHMARK(BM_TotalIlluminancePrepared)->Arg(1)->Arg(8);

void BM_SumIlluminanceAtPoint(benchmark::State& state) {
    const std::vector<ProjectorLightSource> lights = SceneLights(static_cast<int>(state.range(0)));
    const Vector3D p(0.2, 0.3, 4.0);
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(SumIlluminanceAtPoint(lights, p));
    CountAllocations(state, before);
}
BENCHMARK(BM_SumIlluminanceAtPoint)->Arg(1)->Arg(8);

}  // namespace
