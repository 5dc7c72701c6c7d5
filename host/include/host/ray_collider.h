// The host's ray collider: the polygons of one polygon object (or of a given mesh) in a ray-tracing
// acceleration structure, answering every intersection of a ray of given length, nearest first, with the
// polygon hit, the position in the object's coordinates and the distance. Quadrangles are split into the
// triangles (a, b, c) and (a, c, d); a triangle repeats its third index.
//
// Init rebuilds only when asked to (force) or when the object is another one (its GUID) or its data changed
// since the last build (its data dirty count); an address alone never decides. A built collider answers the
// const queries from several threads at once; Init and the recording Intersect need the collider alone.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "host/polygon_object.h"
#include "host/types.h"

namespace cinema {

// The farthest a coordinate the collider takes may lie from the origin of its frame, in host units: well
// inside the single-precision range of the traversal, and near where a double still resolves a millimetre.
// A point beyond it fails the build and a ray from beyond it meets nothing (RayColliderReaches tells).
inline constexpr Float kRayColliderReach = 1e15;

// Whether every coordinate of `p` is finite and within kRayColliderReach.
bool RayColliderReaches(const Vector& p);

struct GeRayColResult {
    Int32 face_id = -1;     // the polygon hit
    Int32 tri_face_id = 0;  // its triangle: 0 (a, b, c) or 1 (a, c, d)
    Vector hitpos;          // object (or mesh) coordinates
    Float distance = 0.0;   // from the ray's origin, in the units of the coordinates
    Vector f_normal;        // unit normal of the hit triangle, by the right hand over its corners
    bool backface = false;  // the ray meets the triangle's back (the normal points along the ray)
};

class GeRayCollider {
public:
    GeRayCollider();
    ~GeRayCollider();
    GeRayCollider(const GeRayCollider&) = delete;
    GeRayCollider& operator=(const GeRayCollider&) = delete;

    // Null when the host refuses (see FailNextRayColliderAllocations).
    static GeRayCollider* Alloc();
    static void Free(GeRayCollider*& collider);

    // Builds the collider over the object's polygons, unless it was built for this object at its current
    // data dirty count and `force` is off. False (the collider then answers no hit) for a null object, a
    // polygon with an index outside the points, a point that is not finite or lies beyond kRayColliderReach
    // (BuildRefusedReach then tells), or a build that fails.
    bool Init(const PolygonObject* object, bool force = false);
    // Builds the collider over a mesh given directly (always rebuilds); failures as for Init.
    bool InitMesh(std::span<const Vector> points, std::span<const CPolygon> polygons);
    bool IsBuilt() const;
    // Whether the last build was refused for a point beyond kRayColliderReach.
    bool BuildRefusedReach() const { return refused_reach_; }
    // Builds done since the collider was made (tests of the rebuild rule).
    Int64 GetBuildCount() const { return builds_; }
    // Builds done by every collider of the process (tests of what a whole call builds).
    static Int64 GetTotalBuildCount();

    // Thread-safe queries. The direction need not be unit length (a zero direction meets nothing); hits lie
    // at distances from 0 to `length` along it; a ray from an origin that RayColliderReaches refuses meets
    // nothing. IntersectAll fills `hits` nearest first (equal distances by polygon index) and answers
    // whether there is any; `accept`, when given, keeps only polygons it answers true for.
    using FaceFilter = std::function<bool(Int32 face)>;
    bool IntersectAll(const Vector& origin, const Vector& direction, Float length,
                      std::vector<GeRayColResult>& hits) const;
    bool IntersectNearest(const Vector& origin, const Vector& direction, Float length, GeRayColResult& hit,
                          const FaceFilter* accept = nullptr) const;
    bool IntersectAny(const Vector& origin, const Vector& direction, Float length,
                      const FaceFilter* accept = nullptr) const;

    // The recording form for one caller: keeps the intersections of the last ray (with `only_test`, at most
    // one, not necessarily the nearest) for GetIntersection.
    bool Intersect(const Vector& origin, const Vector& direction, Float length, bool only_test = false);
    Int32 GetIntersectionCount() const { return static_cast<Int32>(last_.size()); }
    // The `number`-th intersection, nearest first; false outside the count.
    bool GetIntersection(Int32 number, GeRayColResult* result) const;
    bool GetNearestIntersection(GeRayColResult* result) const;

    struct Scene;

private:
    bool Build(std::span<const Vector> points, std::span<const CPolygon> polygons);

    std::unique_ptr<Scene> scene_;
    UInt64 built_guid_ = 0;
    UInt32 built_dirty_ = 0;
    bool built_for_object_ = false;
    bool refused_reach_ = false;
    Int64 builds_ = 0;
    std::vector<GeRayColResult> last_;
};

// Failure injection: the next `count` collider allocations answer null; the next `count` builds fail.
void FailNextRayColliderAllocations(int count);
void FailNextRayColliderBuilds(int count);

}  // namespace cinema
