// The host's ray collider on a scene of 100 000 triangles (walls, floor and a hall of boxes, in
// centimetres): the all-intersections query on one core and on all cores, beside a brute-force loop over the
// same triangles and beside Embree's own traversal of the same structure with a filter that only counts the
// hits, and the collider's build. Goals: the collider's layer at most a quarter on top of the bare traversal
// (1.25 x its time), at least 100 times the loop, and on all cores at most 1.2 x the one-core run's CPU time
// (every thread's), with the wall-time speed-up beside it (0.7 x the core count on free cores). The rays a
// second on one core are printed without a goal: they follow the machine (its vector units) more than the
// code. A brief run casts 2 048 rays (8 for the loop).
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hall_scene.h"
#include "host/parallel.h"
#include "host/ray_collider.h"
#include "ratio_reporter.h"

namespace {

using cinema::CPolygon;
using cinema::Float;
using cinema::GeRayColResult;
using cinema::Vector;

struct Ray {
    Vector origin, direction;
};

const int kRays = halyx_bench::Sized(65536, 2048);
const int kBruteRays = halyx_bench::Sized(64, 8);

struct Hall : halyx_bench::HallMesh {
    cinema::GeRayCollider collider;
    std::vector<Ray> rays;
};

const Hall& TheHall() {
    static Hall* hall = [] {
        auto* h = new Hall();
        std::mt19937 rng(11);
        halyx_bench::BuildHall(*h, rng);
        h->collider.InitMesh(h->points, h->triangles);
        // Rays from projector positions near the ceiling towards points of the floor, as the measures cast.
        std::uniform_real_distribution<Float> u(0, 1);
        for (int i = 0; i < kRays; ++i) {
            const Vector from(4000 * u(rng), 700, 3000 * u(rng));
            const Vector to(4000 * u(rng), 0, 3000 * u(rng));
            h->rays.push_back({from, to - from});
        }
        return h;
    }();
    return *hall;
}

// Ray against a triangle (Moller-Trumbore), the distance along the unit direction or -1.
Float Brute(const Vector& o, const Vector& d, const Vector& a, const Vector& b, const Vector& c) {
    const Vector e1 = b - a, e2 = c - a, pv = Cross(d, e2);
    const Float det = Dot(e1, pv);
    if (std::abs(det) < 1e-12) return -1;
    const Vector tv = o - a;
    const Float inv = 1.0 / det;
    const Float uu = Dot(tv, pv) * inv;
    if (uu < 0 || uu > 1) return -1;
    const Vector qv = Cross(tv, e1);
    const Float vv = Dot(d, qv) * inv;
    if (vv < 0 || uu + vv > 1) return -1;
    return Dot(e2, qv) * inv;
}

void BM_OneCore(benchmark::State& state) {
    const Hall& h = TheHall();
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<GeRayColResult> hits;
    std::size_t total = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            h.collider.IntersectAll(h.rays[i].origin, h.rays[i].direction, 1e20, hits);
            total += hits.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["hits_per_ray"] = static_cast<double>(total) / static_cast<double>(state.iterations() * n);
}

void BM_AllCores(benchmark::State& state) {
    const Hall& h = TheHall();
    const auto n = static_cast<cinema::Int64>(state.range(0));
    std::atomic<std::size_t> total{0};
    for (auto _ : state) {
        maxon::ParallelForChunks(0, n, 512, [&](cinema::Int64 begin, cinema::Int64 end) {
            std::vector<GeRayColResult> hits;
            std::size_t local = 0;
            for (cinema::Int64 i = begin; i < end; ++i) {
                const Ray& r = h.rays[static_cast<std::size_t>(i)];
                h.collider.IntersectAll(r.origin, r.direction, 1e20, hits);
                local += hits.size();
            }
            total += local;
        });
    }
    benchmark::DoNotOptimize(total.load());
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["cores"] = maxon::ParallelWorkerCount();
}

// The bare traversal: the collider's scene settings (robust, high quality, centred coordinates) and a filter
// that counts every hit and goes on, with no list, order or results.
struct BareScene {
    RTCDevice device = rtcNewDevice("verbose=0");
    RTCScene scene = rtcNewScene(device);
    Vector centre;
    std::vector<std::array<float, 6>> rays;  // centred origin, unit direction

    explicit BareScene(const Hall& h) {
        Vector lo(1e30), hi(-1e30);
        for (const Vector& p : h.points) {
            lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        centre = (lo + hi) * 0.5;
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION | RTC_SCENE_FLAG_ROBUST);
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), h.points.size()));
        auto* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), h.triangles.size()));
        for (std::size_t i = 0; i < h.points.size(); ++i) {
            const Vector p = h.points[i] - centre;
            vb[3 * i] = float(p.x);
            vb[3 * i + 1] = float(p.y);
            vb[3 * i + 2] = float(p.z);
        }
        for (std::size_t f = 0; f < h.triangles.size(); ++f) {
            ib[3 * f] = unsigned(h.triangles[f].a);
            ib[3 * f + 1] = unsigned(h.triangles[f].b);
            ib[3 * f + 2] = unsigned(h.triangles[f].c);
        }
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
        for (const Ray& r : h.rays) {
            const Vector o = r.origin - centre, d = r.direction.GetNormalized();
            rays.push_back({float(o.x), float(o.y), float(o.z), float(d.x), float(d.y), float(d.z)});
        }
    }
};

struct CountingContext {
    RTCIntersectContext context;  // first member: Embree hands this pointer to the filter
    std::size_t hits = 0;
};

void CountHit(const RTCFilterFunctionNArguments* args) {
    auto* c = reinterpret_cast<CountingContext*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1) continue;
        ++c->hits;
        args->valid[i] = 0;
    }
}

void BM_TraversalAlone(benchmark::State& state) {
    static const BareScene bare(TheHall());
    const auto n = static_cast<std::size_t>(state.range(0));
    CountingContext c;
    rtcInitIntersectContext(&c.context);
    c.context.filter = &CountHit;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto& r = bare.rays[i];
            alignas(16) RTCRayHit rh{};
            rh.ray.org_x = r[0];
            rh.ray.org_y = r[1];
            rh.ray.org_z = r[2];
            rh.ray.dir_x = r[3];
            rh.ray.dir_y = r[4];
            rh.ray.dir_z = r[5];
            rh.ray.tfar = std::numeric_limits<float>::max();
            rh.ray.mask = 0xffffffffu;
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(bare.scene, &c.context, &rh);
        }
    }
    benchmark::DoNotOptimize(c.hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["hits_per_ray"] =
        static_cast<double>(c.hits) / static_cast<double>(state.iterations() * n);
}

void BM_BruteForce(benchmark::State& state) {
    const Hall& h = TheHall();
    const auto n = static_cast<std::size_t>(state.range(0));
    std::size_t total = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const Vector d = h.rays[i].direction.GetNormalized();
            for (const CPolygon& t : h.triangles) {
                total += Brute(h.rays[i].origin, d, h.points[t.a], h.points[t.b], h.points[t.c]) >= 0;
            }
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// The build of the collider over the hall, which the queries above pay back.
void BM_Build(benchmark::State& state) {
    const Hall& h = TheHall();
    for (auto _ : state) {
        cinema::GeRayCollider collider;
        benchmark::DoNotOptimize(collider.InitMesh(h.points, h.triangles));
    }
}

BENCHMARK(BM_Build)
    ->Name("Rays/build/100000_triangles")
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCore)
    ->Name("Rays/one_core/ours")
    ->Arg(kRays)
    ->UseRealTime()
    ->MeasureProcessCPUTime()  // against the all-cores run's CPU time
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraversalAlone)
    ->Name("Rays/one_core/traversal_alone")
    ->Arg(kRays)
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllCores)
    ->Name("Rays/all_cores/ours")
    ->Arg(kRays)
    ->UseRealTime()
    ->MeasureProcessCPUTime()  // every thread's CPU time
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCore)
    ->Name("Rays/one_core/ours")
    ->Arg(kBruteRays)
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForce)
    ->Name("Rays/one_core/brute_force")
    ->Arg(kBruteRays)
    ->Repetitions(halyx_bench::Repetitions())
    ->Unit(benchmark::kMillisecond);

// The rays a second of one core, ours and the bare traversal's.
void PrintRaysPerSecond(const halyx_bench::RatioReporter& r) {
    const std::string rays = std::to_string(kRays);
    const auto ours = r.Median("Rays/one_core/ours/" + rays);
    const auto bare = r.Median("Rays/one_core/traversal_alone/" + rays);
    if (!ours || !bare) return;
    std::printf("\n%d rays on one core (without a goal): %.3g M rays/s, the bare traversal %.3g M rays/s\n",
                kRays, kRays / *ours / 1e6, kRays / *bare / 1e6);
    // The collider's own layer (the hits kept in order, repeats dropped, results made) beside the traversal.
    const auto hits = r.Counter("Rays/one_core/ours/" + rays, "hits_per_ray");
    std::printf(
        "the collider's layer: %.3g ns a ray (%.3g ns a hit), %.0f %% of its time; the traversal %.3g ns a "
        "ray\n",
        (*ours - *bare) / kRays * 1e9, hits && *hits > 0 ? (*ours - *bare) / kRays / *hits * 1e9 : 0.0,
        100.0 * (*ours - *bare) / *ours, *bare / kRays * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    const double cores = maxon::ParallelWorkerCount();
    const std::string rays = std::to_string(kRays), brute = std::to_string(kBruteRays);
    const std::vector<halyx_bench::ThreadedGoal> threaded = {
        {"all cores / one core", "Rays/all_cores/ours/" + rays, "Rays/one_core/ours/" + rays, 0.7 * cores}};
    return halyx_bench::RunWithRatios(
        argc, argv,
        {{"one core / brute-force loop (at most 0.01)", "Rays/one_core/ours/" + brute,
          "Rays/one_core/brute_force/" + brute, 0.01},
         {"one core / bare traversal (at most 1.25)", "Rays/one_core/ours/" + rays,
          "Rays/one_core/traversal_alone/" + rays, 1.25}},
        {}, [&threaded](const halyx_bench::RatioReporter& r) {
            PrintRaysPerSecond(r);
            r.PrintThreadedGoals(threaded);
        });
}
