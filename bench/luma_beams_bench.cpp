// The figures of the illuminance map a user feels: how long a frame of samples takes on one core and on 8
// threads for a room lit by four projectors with their depth grids built (ours beside the direct formulas,
// which sample point by point, the threads each taking a fixed share), and how long one beam's depth grid
// takes to build at 512 x 512. The threads' goal: their CPU time at most 1.2 x the one-core run's, with the
// wall-time speed-up (6 x on 8 free cores) beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <thread>
#include <vector>

#include "host/parallel.h"
#include "math/light_source.h"
#include "math/luma_beams.h"
#include "ratio_reporter.h"
#include "reference/luma_sampling_reference.h"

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

constexpr int kThreads = 8;
constexpr std::size_t kFrame = 1 << 19;  // samples of one frame
constexpr std::int64_t kChunk = 1024;

// A frame's worth of points: the room's 4096 samples over and over (their grid cells stay in cache), or
// points of the front wall each its own (the depth grids do not stay in cache).
const std::vector<Vector3D>& Frame(bool distinct) {
    static const std::vector<Vector3D>* frames[2] = {nullptr, nullptr};
    static std::once_flag once[2];
    std::call_once(once[distinct], [distinct] {
        auto* f = new std::vector<Vector3D>(kFrame);
        const Room& room = TheRoom();
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> x(0.0, 12.0), z(0.0, 4.0);
        for (std::size_t k = 0; k < kFrame; ++k)
            (*f)[k] = distinct ? Vector3D{x(rng), 0.0, z(rng)} : room.samples[(k * 97) % room.samples.size()];
        frames[distinct] = f;
    });
    return *frames[distinct];
}

void CountSamples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrame));
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(kFrame),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A frame on one core, point by point through the direct formulas.
template <bool kDistinct>
void BM_OneCoreReference(benchmark::State& state) {
    const Room& room = TheRoom();
    const std::vector<Vector3D>& frame = Frame(kDistinct);
    std::vector<double> out(frame.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < frame.size(); ++k)
            out[k] = common_ketra::reference::SampleLuxAt(room.set, frame[k], nullptr, 0);
        benchmark::DoNotOptimize(out.data());
    }
    CountSamples(state);
}

template <bool kDistinct>
void BM_OneCorePerPoint(benchmark::State& state) {
    const Room& room = TheRoom();
    const std::vector<Vector3D>& frame = Frame(kDistinct);
    std::vector<double> out(frame.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < frame.size(); ++k)
            out[k] = common_ketra::SampleLuxAt(room.set, frame[k], nullptr, 0);
        benchmark::DoNotOptimize(out.data());
    }
    CountSamples(state);
}

template <bool kDistinct>
void BM_OneCore(benchmark::State& state) {
    const Room& room = TheRoom();
    const std::vector<Vector3D>& frame = Frame(kDistinct);
    std::vector<double> out(frame.size());
    for (auto _ : state) {
        common_ketra::SampleLuxAtPoints(room.set, frame, nullptr, 0, out);
        benchmark::DoNotOptimize(out.data());
    }
    CountSamples(state);
}

// A frame on 8 threads, each sampling its own eighth point by point.
template <bool kDistinct>
void BM_ThreadsReference(benchmark::State& state) {
    const Room& room = TheRoom();
    const std::vector<Vector3D>& frame = Frame(kDistinct);
    std::vector<double> out(frame.size());
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < kThreads; ++t) {
            pool.emplace_back([&, t] {
                const std::size_t end = frame.size() * (t + 1) / kThreads;
                for (std::size_t k = frame.size() * t / kThreads; k < end; ++k)
                    out[k] = common_ketra::reference::SampleLuxAt(room.set, frame[k], nullptr, 0);
            });
        }
        for (std::thread& th : pool) th.join();
        benchmark::DoNotOptimize(out.data());
    }
    CountSamples(state);
}

// A frame through the host's parallel loop: chunks of 1024 samples handed out to 8 workers.
template <bool kDistinct>
void BM_Threads(benchmark::State& state) {
    const Room& room = TheRoom();
    const std::vector<Vector3D>& frame = Frame(kDistinct);
    std::vector<double> out(frame.size());
    for (auto _ : state) {
        const auto done = maxon::ParallelForChunks(
            0, static_cast<std::int64_t>(frame.size()), kChunk,
            [&](std::int64_t begin, std::int64_t end) {
                const auto first = static_cast<std::size_t>(begin);
                const auto count = static_cast<std::size_t>(end - begin);
                common_ketra::SampleLuxAtPoints(room.set, std::span(frame).subspan(first, count), nullptr, 0,
                                                std::span(out).subspan(first, count));
            },
            kThreads);
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(out.data());
    }
    CountSamples(state);
}

// The CPU time of every thread beside the wall time: the threads' goals are held on it.
#define FRAME(fn, name)                 \
    BENCHMARK(fn)                       \
        ->Name(name)                    \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->MeasureProcessCPUTime()       \
        ->Repetitions(halyx_bench::Repetitions())
FRAME(BM_OneCoreReference<false>, "SampleLux/one_core/reference");
FRAME(BM_OneCorePerPoint<false>, "SampleLux/one_core/ours_per_point");
FRAME(BM_OneCore<false>, "SampleLux/one_core/ours");
FRAME(BM_ThreadsReference<false>, "SampleLux/8_threads/reference");
FRAME(BM_Threads<false>, "SampleLux/8_threads/ours");
FRAME(BM_OneCoreReference<true>, "SampleLuxDistinct/one_core/reference");
FRAME(BM_OneCore<true>, "SampleLuxDistinct/one_core/ours");
FRAME(BM_ThreadsReference<true>, "SampleLuxDistinct/8_threads/reference");
FRAME(BM_Threads<true>, "SampleLuxDistinct/8_threads/ours");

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
BENCHMARK(BM_DepthGridBuild512)->Name("DepthGridBuild512")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // On 8 free cores the threads make a frame at least 6 times as fast; what the code decides is the work
    // they add, held on their CPU time.
    const std::vector<halyx_bench::ThreadedGoal> threaded = {
        {"8 threads / one core", "SampleLux/8_threads/ours", "SampleLux/one_core/ours", 6.0},
        {"distinct points, 8 threads / one core", "SampleLuxDistinct/8_threads/ours",
         "SampleLuxDistinct/one_core/ours", 6.0}};
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"one core, many points at once / point by point", "SampleLux/one_core/ours",
          "SampleLux/one_core/reference", 0},
         {"one core, point by point / direct formulas", "SampleLux/one_core/ours_per_point",
          "SampleLux/one_core/reference", 0},
         {"8 threads / direct formulas on 8 fixed shares", "SampleLux/8_threads/ours",
          "SampleLux/8_threads/reference", 0},
         {"direct formulas: 8 fixed shares / one core", "SampleLux/8_threads/reference",
          "SampleLux/one_core/reference", 0},
         {"distinct points, one core / point by point", "SampleLuxDistinct/one_core/ours",
          "SampleLuxDistinct/one_core/reference", 0},
         {"distinct points, 8 threads / direct formulas on 8", "SampleLuxDistinct/8_threads/ours",
          "SampleLuxDistinct/8_threads/reference", 0}},
        {}, [&threaded](const halyx_bench::RatioReporter& r) { r.PrintThreadedGoals(threaded); });
}
