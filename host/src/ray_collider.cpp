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

// The built structure: the triangles, which polygon each comes from, and the shift that centres the
// coordinates for single-precision traversal.
struct GeRayCollider::Scene {
    RTCScene scene = nullptr;
    Vector centre;
    std::vector<Vector> points;             // centred, double precision
    std::vector<Int32> tri_face;            // triangle -> polygon
    std::vector<unsigned char> tri_second;  // triangle -> 0 (a, b, c) or 1 (a, c, d)
    std::vector<unsigned> indices;          // three per triangle

    ~Scene() {
        if (scene) rtcReleaseScene(scene);
    }
};

namespace {

struct Query {
    RTCIntersectContext context;  // first member: Embree hands this pointer to the filter
    const GeRayCollider::Scene* scene = nullptr;
    const GeRayCollider::FaceFilter* accept = nullptr;
    std::vector<GeRayColResult>* all = nullptr;  // set: record every hit and go on
    Vector origin;                               // centred
    Vector unit;
};

GeRayColResult MakeResult(const GeRayCollider::Scene& s, unsigned tri, Float t, const Vector& origin,
                          const Vector& unit) {
    GeRayColResult r;
    r.face_id = s.tri_face[tri];
    r.tri_face_id = s.tri_second[tri];
    r.distance = t;
    r.hitpos = origin + unit * t + s.centre;
    const Vector& a = s.points[s.indices[3 * tri]];
    const Vector& b = s.points[s.indices[3 * tri + 1]];
    const Vector& c = s.points[s.indices[3 * tri + 2]];
    r.f_normal = Cross(b - a, c - a).GetNormalized();
    r.backface = Dot(r.f_normal, unit) > 0.0;
    return r;
}

void FilterHit(const RTCFilterFunctionNArguments* args) {
    auto* q = reinterpret_cast<Query*>(args->context);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1) continue;
        const unsigned tri = RTCHitN_primID(args->hit, args->N, i);
        if (q->accept && !(*q->accept)(q->scene->tri_face[tri])) {
            args->valid[i] = 0;
            continue;
        }
        if (q->all) {
            const Float t = RTCRayN_tfar(args->ray, args->N, i);
            const Int32 face = q->scene->tri_face[tri];
            // A ray through the diagonal of a quadrangle meets both its triangles: one hit of the polygon.
            const Float tolerance = 1e-6 * std::max<Float>(1.0, std::abs(t));
            const bool seen = std::any_of(q->all->begin(), q->all->end(), [&](const GeRayColResult& h) {
                return h.face_id == face && std::abs(h.distance - t) <= tolerance;
            });
            if (!seen) q->all->push_back(MakeResult(*q->scene, tri, t, q->origin, q->unit));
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
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    q.scene = s;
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

bool GeRayCollider::Build(std::span<const Vector> points, std::span<const CPolygon> polygons) {
    scene_.reset();
    last_.clear();
    ++builds_;
    if (detail::TakeInjectedFailure(g_fail_builds)) return false;
    if (points.size() > static_cast<std::size_t>(kMaxPolygonObjectElements) ||
        polygons.size() > static_cast<std::size_t>(kMaxPolygonObjectElements))
        return false;
    const auto n = static_cast<Int64>(points.size());
    Vector lo(std::numeric_limits<Float>::max()), hi(-std::numeric_limits<Float>::max());
    for (const Vector& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    auto inside = [n](Int32 i) { return i >= 0 && i < n; };
    for (const CPolygon& p : polygons) {
        if (!inside(p.a) || !inside(p.b) || !inside(p.c) || !inside(p.d)) return false;
    }

    auto s = std::make_unique<Scene>();
    s->centre = points.empty() ? Vector() : (lo + hi) * 0.5;
    s->points.reserve(points.size());
    for (const Vector& p : points) s->points.push_back(p - s->centre);
    for (std::size_t f = 0; f < polygons.size(); ++f) {
        const CPolygon& p = polygons[f];
        const auto face = static_cast<Int32>(f);
        s->indices.insert(s->indices.end(), {unsigned(p.a), unsigned(p.b), unsigned(p.c)});
        s->tri_face.push_back(face);
        s->tri_second.push_back(0);
        if (p.c != p.d) {
            s->indices.insert(s->indices.end(), {unsigned(p.a), unsigned(p.c), unsigned(p.d)});
            s->tri_face.push_back(face);
            s->tri_second.push_back(1);
        }
    }

    RTCDevice device = Device();
    if (!device) return false;
    RTCScene scene = rtcNewScene(device);
    if (!scene) return false;
    s->scene = scene;
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION | RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);  // no spatial splits: a triangle is met once
    const std::size_t tris = s->tri_face.size();
    if (tris > 0) {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        if (!geometry) return false;
        auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), s->points.size()));
        auto* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris));
        if (!vb || !ib) {
            rtcReleaseGeometry(geometry);
            return false;
        }
        for (std::size_t i = 0; i < s->points.size(); ++i) {
            vb[3 * i] = static_cast<float>(s->points[i].x);
            vb[3 * i + 1] = static_cast<float>(s->points[i].y);
            vb[3 * i + 2] = static_cast<float>(s->points[i].z);
        }
        std::copy(s->indices.begin(), s->indices.end(), ib);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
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
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    q.all = &hits;
    q.context.filter = &FilterHit;
    rtcIntersect1(scene_->scene, &q.context, &rh);
    std::stable_sort(hits.begin(), hits.end(), [](const GeRayColResult& a, const GeRayColResult& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.face_id != b.face_id) return a.face_id < b.face_id;
        return a.tri_face_id < b.tri_face_id;
    });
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
    hit = MakeResult(*scene_, rh.hit.primID, rh.ray.tfar, q.origin, q.unit);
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
