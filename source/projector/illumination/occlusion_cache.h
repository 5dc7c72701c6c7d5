// Occlusion against the polygon objects of one document: whether the segment between a lens and a surface
// point is blocked, and which surface lies under a screen point. Ray colliders are kept between calls, keyed
// by what they hold: objects with the same points and polygons in their own frame (a grid of probes, copies
// of one seat) share one collider, since every ray is taken into the object's frame. An object's geometry
// is hashed again only when its data changed. Host world coordinates, centimetres. One caller at a time;
// nothing here raises. DocumentOcclusionCache hands out one cache per document, behind its lock, for the
// measures that many objects of one document make (the "Sonde" probes).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/object.h"
#include "host/ray_collider.h"
#include "host/tags.h"
#include "host/types.h"
#include "math/light_source.h"

namespace cinema {

class OccluderIndex;

// The nearest accepted hit of a cast; callers clear it before every cast, a cast only improves it.
struct OcclusionHit {
    bool valid = false;
    Vector point;          // world
    Float distance = 0.0;  // from the ray's origin
};

// Above this many colliders the next object tested flushes the map first.
inline constexpr std::size_t kMaxOcclusionColliders = 512;
// Above this many objects whose geometry key is remembered the next object tested flushes the map first.
inline constexpr std::size_t kMaxOcclusionObjects = 65536;
// Ray length of every intersection query.
inline constexpr Float kOcclusionRayLength = 1e20;
// Shortest segment that can be blocked.
inline constexpr Float kOcclusionSegmentEpsilon = 1e-6;

// Hidden in the editor: visibility off, or undefined below a hidden parent (a child set visible shows).
bool IsEditorHidden(const BaseObject* object, bool parent_hidden);

// The faces of the first polygon-selection tag named exactly "diapo" (light passes through them); null when
// the object has none.
const BaseSelect* FindSlideSelection(const BaseObject* object);

// The segment from `from` to `to` (host axes), trimmed to 0.1 % .. 99.9 % of its length: MakeSegment with
// epsilon 1e-6 through the library's axes and back.
common_ketra::Segment OcclusionSegment(const Vector& from, const Vector& to);
// Whether a hit at `distance` from the segment's origin lies on the segment.
bool OcclusionSegmentBlocked(const Vector& from, const Vector& to, Float distance);
// OccluderShadowsBeam of the library, under the host entry's name.
bool OccluderShadowsBeamEntry(bool inside_emitter, bool has_slide_faces, bool hit_on_slide_face);

class OcclusionCache {
public:
    OcclusionCache();
    ~OcclusionCache();
    OcclusionCache(const OcclusionCache&) = delete;
    OcclusionCache& operator=(const OcclusionCache&) = delete;

    // Releases every collider; the document stays bound.
    void Flush();
    // While frozen, casts from the document's first object test only the objects along the ray, through an
    // index of the document's occluders made here (OccluderIndex): for many casts against a document that
    // does not change until Thaw (or until another document is bound). Answers as the walk answers.
    void Freeze(BaseDocument* document);
    void Thaw();
    // Flush, then forget the document.
    void Reset();
    // Binds the document; another document than the bound one flushes first.
    void Bind(BaseDocument* document);
    BaseDocument* GetDocument() const { return document_; }
    // Colliders held (one per distinct geometry) and objects whose geometry key is known.
    std::size_t ColliderCount() const { return colliders_.size(); }
    std::size_t ObjectCount() const { return objects_.size(); }
    // Objects tested against a ray since the cache was made (tests of what casts cost).
    std::size_t TestedCount() const { return tested_; }

    // Walks the sibling chain from `first` and everything below it, and records in `hit` the nearest
    // accepted intersection of the ray with their polygon objects. In slide mode the emitter's geometry
    // (the emitter, its children and caches) is passed through, and the "diapo" faces of any object. The
    // excluded object and its subtree are never tested. Binds nothing.
    void CastRay(BaseObject* first, bool parent_hidden, bool slide_mode, const BaseObject* excluded,
                 const BaseObject* emitter, bool inside_emitter, const Vector& origin,
                 const Vector& direction, OcclusionHit& hit);

    // Why the last casts could not be trusted: the first object whose geometry, or the ray taken into whose
    // frame, lies beyond the ray collider's reach (kRayColliderReach); empty when every object was tested.
    // Cleared by ClearRefusal, never by a cast.
    const std::string& Refusal() const { return refusal_; }
    void ClearRefusal() { refusal_.clear(); }

    // Whether a polygon object of the document blocks the segment; false for no document or a segment not
    // longer than 1e-6.
    bool SegmentBlocked(BaseDocument* document, const Vector& from, const Vector& to,
                        const BaseObject* excluded, const BaseObject* emitter);

    // The nearest visible polygon surface under the screen point of the view; a parallel view also finds
    // what lies behind its plane. Invalid without document or view.
    OcclusionHit PickSurface(BaseDocument* document, BaseDraw* view, Float x, Float y);

private:
    struct ColliderFree {
        void operator()(GeRayCollider* collider) const;
    };
    using ColliderPtr = std::unique_ptr<GeRayCollider, ColliderFree>;
    // What a collider holds: a hash of the points and polygons with their counts.
    struct GeometryKey {
        UInt64 hash = 0;
        Int32 points = 0;
        Int32 polygons = 0;
        bool operator==(const GeometryKey&) const = default;
    };
    struct GeometryKeyHash {
        std::size_t operator()(const GeometryKey& key) const { return static_cast<std::size_t>(key.hash); }
    };
    // An object's geometry key as of its data dirty count.
    struct ObjectGeometry {
        UInt32 data_dirty = 0;
        GeometryKey key;
    };

    // The collider of the object's geometry, built on first use; null when it cannot be made or built.
    GeRayCollider* ColliderOf(PolygonObject* object);
    void TestObject(PolygonObject* object, bool slide_mode, bool inside_emitter, const Vector& origin,
                    const Vector& direction, OcclusionHit& hit);

    BaseDocument* document_ = nullptr;
    // By object identity (its GUID): a freed object and a new one at the same address never share a key.
    std::unordered_map<UInt64, ObjectGeometry> objects_;
    std::unordered_map<GeometryKey, ColliderPtr, GeometryKeyHash> colliders_;
    std::vector<GeRayColResult> hits_;  // scratch of TestObject
    std::string refusal_;
    std::unique_ptr<OccluderIndex> frozen_;
    std::size_t tested_ = 0;
};

// One document's shared occlusion cache; hold `lock` for every use of `cache`.
struct SharedOcclusionCache {
    std::mutex lock;
    OcclusionCache cache;
};
// The document's shared cache, made on first use and dropped when the document is freed; null for no
// document.
std::shared_ptr<SharedOcclusionCache> DocumentOcclusionCache(BaseDocument* document);

}  // namespace cinema
