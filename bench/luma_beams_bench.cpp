// The figures of the illuminance map a user feels: how many illuminance samples per second one core and all
// cores give for a room lit by four projectors with their depth grids built, and how long one beam's depth
// grid takes to build at 512 x 512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "math/light_source.h"
#include "math/luma_beams.h"

namespace {

using common_ketra::LumaBeamSet;
using common_ketra::LumaSpatialGrid;
using common_ketra::ReceiverTriangle;
using common_ketra::Vector3D;

// A quad split into n x n cells of two triangles each.
void AddQuad(std::vector<ReceiverTriangle>& out, const Vector3D& origin, const Vector3D& a, const Vector3D& b,
             int n, std::int32_t id) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Vector3D p00 = origin + a * (double(i) / n) + b * (double(j) / n);
            const Vector3D p10 = origin + a * (double(i + 1) / n) + b * (double(j) / n);
            const Vector3D p11 = origin + a * (double(i + 1) / n) + b * (double(j + 1) / n);
            const Vector3D p01 = origin + a * (double(i) / n) + b * (double(j + 1) / n);
            out.push_back({p00, p10, p11, id});
            out.push_back({p00, p11, p01, id});
        }
    }
}

void AddBox(std::vector<ReceiverTriangle>& out, const Vector3D& lo, const Vector3D& size, std::int32_t id) {
    const Vector3D x(size.x, 0, 0), y(0, size.y, 0), z(0, 0, size.z);
    AddQuad(out, lo, x, z, 2, id);
    AddQuad(out, lo + y, x, z, 2, id);
    AddQuad(out, lo, y, z, 2, id);
    AddQuad(out, lo + x, y, z, 2, id);
    AddQuad(out, lo, x, y, 2, id);
    AddQuad(out, lo + z, x, y, 2, id);
}

// A 12 m x 10 m x 4 m room with finely meshed walls and rows of seats, lit by four projectors on the back
// wall that throw side by side onto the front wall (y = 0).
struct Room {
    std::vector<ReceiverTriangle> triangles;
    std::vector<common_ketra::ProjectorLightSource> lights;
    LumaBeamSet set;
    std::vector<Vector3D> samples;

    Room() {
        AddQuad(triangles, {0, 0, 0}, {12, 0, 0}, {0, 0, 4}, 48, 1);   // front wall
        AddQuad(triangles, {0, 0, 0}, {12, 0, 0}, {0, 10, 0}, 48, 2);  // floor
        AddQuad(triangles, {0, 0, 0}, {0, 10, 0}, {0, 0, 4}, 40, 3);   // side walls
        AddQuad(triangles, {12, 0, 0}, {0, 10, 0}, {0, 0, 4}, 40, 4);
        for (int row = 0; row < 6; ++row) {
            for (int seat = 0; seat < 10; ++seat) {
                AddBox(triangles, {1.0 + seat, 2.0 + row * 1.1, 0}, {0.5, 0.5, 0.9 + 0.05 * seat}, 10 + row);
            }
        }
        const Vector3D right(1, 0, 0), up(0, 0, 1), forward = right.Cross(up);  // throw toward -y
        for (int i = 0; i < 4; ++i) {
            lights.push_back(common_ketra::MakeProjectorLightSource("P", {1.5 + 3.0 * i, 9.5, 2.5}, right, up,
                                                                    forward, 3.0, 0.5625, 3.1, 9.3, 0.0, -0.2,
                                                                    12000.0, 0.08));
            set.beams.push_back(common_ketra::MakeLumaBeam(lights.back()));
        }
        for (const common_ketra::LumaBeam& beam : set.beams) {
            auto grid = std::make_shared<LumaSpatialGrid>();
            grid->Init(512);
            grid->Build(beam, triangles.data(), triangles.size(), -1);
            set.grids.push_back(grid);
        }
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> x(0.0, 12.0), z(0.0, 4.0);
        for (int i = 0; i < 4096; ++i) samples.push_back({x(rng), 0.0, z(rng)});
    }
};

const Room& TheRoom() {
    static const Room* room = new Room;
    return *room;
}

void BM_SampleLuxAtOneCore(benchmark::State& state) {
    const Room& room = TheRoom();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(common_ketra::SampleLuxAt(room.set, room.samples[i], nullptr, 0));
        i = (i + 1) % room.samples.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("samples, 4 beams with depth grids");
}
BENCHMARK(BM_SampleLuxAtOneCore);

// Every core samples its own share of a frame's worth of points; items per second is samples per second.
void BM_SampleLuxAtAllCores(benchmark::State& state) {
    const Room& room = TheRoom();
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::size_t kPerThread = 1 << 16;
    for (auto _ : state) {
        std::atomic<std::uint64_t> sink{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&room, &sink, t] {
                double sum = 0.0;
                for (std::size_t k = 0; k < kPerThread; ++k) {
                    sum += common_ketra::SampleLuxAt(
                        room.set, room.samples[(k + t * 97) % room.samples.size()], nullptr, 0);
                }
                sink += static_cast<std::uint64_t>(sum > 0.0);
            });
        }
        for (std::thread& th : pool) th.join();
        benchmark::DoNotOptimize(sink.load());
    }
    state.SetItemsProcessed(state.iterations() * threads * kPerThread);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SampleLuxAtAllCores)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DepthGridBuild512(benchmark::State& state) {
    const Room& room = TheRoom();
    LumaSpatialGrid grid;
    for (auto _ : state) {
        grid.Init(512);
        grid.Build(room.set.beams[1], room.triangles.data(), room.triangles.size(), -1);
        benchmark::DoNotOptimize(grid.cells.data());
    }
    state.counters["triangles"] = static_cast<double>(room.triangles.size());
}
BENCHMARK(BM_DepthGridBuild512)->Unit(benchmark::kMillisecond);

}  // namespace
