// Illuminance at one point, per call, with the heap allocations of a call ("allocs"). Goals: the per-point
// paths (a point against one light, the total over prepared lights) allocate nothing; the sum with its list
// of contributions allocates the list once and each contribution's name once (the names here are longer than
// a string holds without the heap), so at most 1 + its contributions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "math/light_source.h"
#include "ratio_reporter.h"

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
    const auto contributions = static_cast<double>(SumIlluminanceAtPoint(lights, p).contributions.size());
    const long before = g_allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(SumIlluminanceAtPoint(lights, p));
    CountAllocations(state, before);
    state.counters["contributions"] = contributions;
}
BENCHMARK(BM_SumIlluminanceAtPoint)->Arg(1)->Arg(8);

// Each run's allocations per call against its bound.
void PrintAllocationGoals(const halyx_bench::RatioReporter& r) {
    std::printf("\nheap allocations per call:\n");
    for (const char* name : {"BM_ProjectToImage", "BM_LocatePoint", "BM_TotalIlluminancePrepared/1",
                             "BM_TotalIlluminancePrepared/8"}) {
        halyx_bench::PrintGoal(name, r.Counter(name, "allocs"), 0.0, "allocations");
    }
    for (const char* name : {"BM_SumIlluminanceAtPoint/1", "BM_SumIlluminanceAtPoint/8"}) {
        const auto contributions = r.Counter(name, "contributions");
        const std::string label = std::string(name) + " (" +
                                  std::to_string(contributions ? static_cast<int>(*contributions) : 0) +
                                  " contributions)";
        halyx_bench::PrintGoal(label.c_str(), r.Counter(name, "allocs"),
                               contributions ? 1.0 + *contributions : 0.0, "allocations");
    }
}

}  // namespace

int main(int argc, char** argv) {
    return halyx_bench::RunWithRatios(argc, argv, {}, {}, PrintAllocationGoals);
}
