#include "host/ray_collider.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "failure_injection.h"

namespace cinema {

namespace {

std::atomic<int> g_fail_allocations{0};
std::atomic<int> g_fail_builds{0};

// One device for the process; never released, as colliders may live in plugin state until the very end.
RTCDevice Device() {
    static RTCDevice device = rtcNewDevice("verbose=0");
    return device;
}

}  // namespace

// The built structure and the shift that centres the coordinates for single-precision traversal. Geometry 0
// holds the first triangle (a, b, c) of every polygon, geometry 1 the second (a, c, d) of every polygon (a
// point for a triangle, never met; left out when no polygon is a quadrangle): a hit's primitive is its
// polygon and its geometry its triangle, so that a hit needs no lookup.
struct GeRayCollider::Scene {
    RTCScene scene = nullptr;
    Vector centre;

    ~Scene() {
        if (scene) rtcReleaseScene(scene);
    }
};

namespace {

// A hit as the traversal meets it; results are made only for the hits that are kept.
struct RawHit {
    float distance;
    Int32 face;
    Int32 second;
    float nx, ny, nz;  // the unnormalised geometric normal
};

// Nearest first, equal distances by polygon, then by triangle.
bool Before(const RawHit& a, const RawHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.face != b.face ? a.face < b.face : a.second < b.second;
}

struct Query {
    RTCIntersectContext context;  // first member: Embree hands this pointer to the filter
    const GeRayCollider::FaceFilter* accept = nullptr;
    std::vector<RawHit>* all = nullptr;  // set: record every hit and go on
    Vector origin;                       // centred
    Vector unit;
};

// A result from the hit's polygon, triangle, distance and unnormalised geometric normal, written in place.
void FillResult(GeRayColResult& r, const Query& q, const Vector& centre, Int32 face, Int32 second, Float t,
                const Vector& ng) {
    r.face_id = face;
    r.tri_face_id = second;
    r.distance = t;
    r.hitpos = q.origin + q.unit * t + centre;
    r.f_normal = ng.GetNormalized();
    r.backface = Dot(r.f_normal, q.unit) > 0.0;
}

void FilterHit(const RTCFilterFunctionNArguments* args) {
    auto* q = reinterpret_cast<Query*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1) continue;
        const auto face = static_cast<Int32>(RTCHitN_primID(args->hit, args->N, i));
        if (q->accept && !(*q->accept)(face)) {
            args->valid[i] = 0;
            continue;
        }
        if (q->all) {
            // Kept in order as they come: the traversal meets them nearly front to back, so each one
            // seldom moves past more than one or two before it.
            const RawHit h{RTCRayN_tfar(args->ray, args->N, i),
                           face,
                           static_cast<Int32>(RTCHitN_geomID(args->hit, args->N, i)),
                           RTCHitN_Ng_x(args->hit, args->N, i),
                           RTCHitN_Ng_y(args->hit, args->N, i),
                           RTCHitN_Ng_z(args->hit, args->N, i)};
            std::vector<RawHit>& all = *q->all;
            all.push_back(h);
            std::size_t at = all.size() - 1;
            for (; at > 0 && Before(h, all[at - 1]); --at) all[at] = all[at - 1];
            all[at] = h;
            args->valid[i] = 0;  // go on to the hits behind
        }
    }
}

// Prepares the ray; false when the direction or the length leaves nothing to meet.
bool PrepareRay(const GeRayCollider::Scene* s, const Vector& origin, const Vector& direction, Float length,
                Query& q, RTCRay& ray) {
    if (!s || !s->scene) return false;
    const Float len = direction.GetLength();
    if (!(len > 0.0) || !std::isfinite(len) || !(length >= 0.0) || std::isnan(length)) return false;
    // The traversal refuses single-precision origins beyond about 1.8e18 by stopping the program.
    if (!RayColliderReaches(origin)) return false;
    q.origin = origin - s->centre;
    q.unit = direction * (1.0 / len);
    rtcInitIntersectContext(&q.context);
    ray.org_x = static_cast<float>(q.origin.x);
    ray.org_y = static_cast<float>(q.origin.y);
    ray.org_z = static_cast<float>(q.origin.z);
    ray.dir_x = static_cast<float>(q.unit.x);
    ray.dir_y = static_cast<float>(q.unit.y);
    ray.dir_z = static_cast<float>(q.unit.z);
    ray.tnear = 0.0f;
    ray.tfar = static_cast<float>(std::min<Float>(length, std::numeric_limits<float>::max()));
    ray.time = 0.0f;
    ray.mask = 0xffffffffu;
    ray.id = 0;
    ray.flags = 0;
    return true;
}

}  // namespace

bool RayColliderReaches(const Vector& p) {
    return std::abs(p.x) <= kRayColliderReach && std::abs(p.y) <= kRayColliderReach &&
           std::abs(p.z) <= kRayColliderReach;
}

GeRayCollider::GeRayCollider() = default;
GeRayCollider::~GeRayCollider() = default;

GeRayCollider* GeRayCollider::Alloc() {
    if (detail::TakeInjectedFailure(g_fail_allocations)) return nullptr;
    return new GeRayCollider();
}

void GeRayCollider::Free(GeRayCollider*& collider) {
    delete collider;
    collider = nullptr;
}

bool GeRayCollider::IsBuilt() const {
    return scene_ && scene_->scene;
}

bool GeRayCollider::Init(const PolygonObject* object, bool force) {
    if (!object) {
        scene_.reset();
        built_for_object_ = false;
        return false;
    }
    const UInt32 dirty = object->GetDirty(DirtyFlags::Data);
    if (!force && built_for_object_ && IsBuilt() && built_guid_ == object->GetGUID() && built_dirty_ == dirty)
        return true;
    built_for_object_ = false;
    if (!Build(std::span(object->GetPointR(), static_cast<std::size_t>(object->GetPointCount())),
               std::span(object->GetPolygonR(), static_cast<std::size_t>(object->GetPolygonCount()))))
        return false;
    built_for_object_ = true;
    built_guid_ = object->GetGUID();
    built_dirty_ = dirty;
    return true;
}

bool GeRayCollider::InitMesh(std::span<const Vector> points, std::span<const CPolygon> polygons) {
    built_for_object_ = false;
    return Build(points, polygons);
}

namespace {
std::atomic<Int64> g_total_builds{0};
}  // namespace

Int64 GeRayCollider::GetTotalBuildCount() {
    return g_total_builds.load();
}

bool GeRayCollider::Build(std::span<const Vector> points, std::span<const CPolygon> polygons) {
    scene_.reset();
    last_.clear();
    refused_reach_ = false;
    ++builds_;
    ++g_total_builds;
    if (detail::TakeInjectedFailure(g_fail_builds)) return false;
    if (points.size() > static_cast<std::size_t>(kMaxPolygonObjectElements) ||
        polygons.size() > static_cast<std::size_t>(kMaxPolygonObjectElements))
        return false;
    const auto n = static_cast<Int64>(points.size());
    Vector lo(std::numeric_limits<Float>::max()), hi(-std::numeric_limits<Float>::max());
    for (const Vector& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        if (!RayColliderReaches(p)) {
            refused_reach_ = true;
            return false;
        }
        lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    auto inside = [n](Int32 i) { return i >= 0 && i < n; };
    for (const CPolygon& p : polygons) {
        if (!inside(p.a) || !inside(p.b) || !inside(p.c) || !inside(p.d)) return false;
    }

    auto s = std::make_unique<Scene>();
    s->centre = points.empty() ? Vector() : (lo + hi) * 0.5;
    const bool quads =
        std::any_of(polygons.begin(), polygons.end(), [](const CPolygon& p) { return p.c != p.d; });

    RTCDevice device = Device();
    if (!device) return false;
    RTCScene scene = rtcNewScene(device);
    if (!scene) return false;
    s->scene = scene;
    // The scene never changes once built: the high-quality structure pays for its longer build in the
    // queries. Its spatial splits may meet a triangle twice along a ray; IntersectAll keeps one of such hits.
    // The robust traversal stays: without it rays through the corners and edges that triangles share slip
    // through the surface (the collider tests show it).
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION | RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    for (unsigned second = 0; !polygons.empty() && second < (quads ? 2u : 1u); ++second) {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        if (!geometry) return false;
        auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), points.size()));
        auto* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), polygons.size()));
        if (!vb || !ib) {
            rtcReleaseGeometry(geometry);
            return false;
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vector p = points[i] - s->centre;
            vb[3 * i] = static_cast<float>(p.x);
            vb[3 * i + 1] = static_cast<float>(p.y);
            vb[3 * i + 2] = static_cast<float>(p.z);
        }
        for (std::size_t f = 0; f < polygons.size(); ++f) {
            const CPolygon& p = polygons[f];
            ib[3 * f] = unsigned(p.a);
            ib[3 * f + 1] = unsigned(second == 0 ? p.b : p.c);
            ib[3 * f + 2] = unsigned(second == 0 ? p.c : p.d);
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometryByID(scene, geometry, second);
        rtcReleaseGeometry(geometry);
    }
    rtcCommitScene(scene);
    if (rtcGetDeviceError(device) != RTC_ERROR_NONE) return false;
    scene_ = std::move(s);
    return true;
}

bool GeRayCollider::IntersectAll(const Vector& origin, const Vector& direction, Float length,
                                 std::vector<GeRayColResult>& hits) const {
    hits.clear();
    Query q;
    alignas(16) RTCRayHit rh;
    if (!PrepareRay(scene_.get(), origin, direction, length, q, rh.ray)) return false;
    thread_local std::vector<RawHit> raw;
    raw.clear();
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    q.all = &raw;
    q.context.filter = &FilterHit;
    rtcIntersect1(scene_->scene, &q.context, &rh);
    // A ray through the diagonal of a quadrangle meets both its triangles, which make one hit of the
    // polygon, and a triangle met twice makes one hit. The hits are in order, so only the kept ones within
    // the tolerance, the last few, can repeat one.
    for (const RawHit& h : raw) {
        const Float distance = h.distance;
        const Float tolerance = 1e-6 * std::max<Float>(1.0, std::abs(distance));
        bool seen = false;
        for (auto kept = hits.rbegin(); kept != hits.rend(); ++kept) {
            if (!(std::abs(kept->distance - distance) <= tolerance)) break;
            if (kept->face_id == h.face) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            FillResult(hits.emplace_back(), q, scene_->centre, h.face, h.second, distance,
                       Vector(h.nx, h.ny, h.nz));
        }
    }
    return !hits.empty();
}

bool GeRayCollider::IntersectNearest(const Vector& origin, const Vector& direction, Float length,
                                     GeRayColResult& hit, const FaceFilter* accept) const {
    Query q;
    alignas(16) RTCRayHit rh;
    if (!PrepareRay(scene_.get(), origin, direction, length, q, rh.ray)) return false;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    if (accept) {
        q.accept = accept;
        q.context.filter = &FilterHit;
    }
    rtcIntersect1(scene_->scene, &q.context, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
    FillResult(hit, q, scene_->centre, static_cast<Int32>(rh.hit.primID), static_cast<Int32>(rh.hit.geomID),
               rh.ray.tfar, Vector(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z));
    return true;
}

bool GeRayCollider::IntersectAny(const Vector& origin, const Vector& direction, Float length,
                                 const FaceFilter* accept) const {
    Query q;
    alignas(16) RTCRay ray;
    if (!PrepareRay(scene_.get(), origin, direction, length, q, ray)) return false;
    if (accept) {
        q.accept = accept;
        q.context.filter = &FilterHit;
    }
    rtcOccluded1(scene_->scene, &q.context, &ray);
    return ray.tfar < 0.0f;  // Embree marks an occluded ray with tfar = -inf
}

bool GeRayCollider::Intersect(const Vector& origin, const Vector& direction, Float length, bool only_test) {
    last_.clear();
    if (!only_test) return IntersectAll(origin, direction, length, last_);
    GeRayColResult hit;
    if (!IntersectNearest(origin, direction, length, hit)) return false;
    last_.push_back(hit);
    return true;
}

bool GeRayCollider::GetIntersection(Int32 number, GeRayColResult* result) const {
    if (!result || number < 0 || number >= GetIntersectionCount()) return false;
    *result = last_[static_cast<std::size_t>(number)];
    return true;
}

bool GeRayCollider::GetNearestIntersection(GeRayColResult* result) const {
    return GetIntersection(0, result);
}

void FailNextRayColliderAllocations(int count) {
    g_fail_allocations.store(std::max(count, 0));
}

void FailNextRayColliderBuilds(int count) {
    g_fail_builds.store(std::max(count, 0));
}

}  // namespace cinema
