// Occlusion against the polygon objects of one document: whether the segment between a lens and a surface
// point is blocked, and which surface lies under a screen point. One ray collider per polygon object met,
// kept between calls (the host rebuilds it only when its object changed). Host world coordinates,
// centimetres. One caller at a time; nothing here raises.
#pragma once

#include <cstddef>
#include <memory>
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

// The nearest accepted hit of a cast; callers clear it before every cast, a cast only improves it.
struct OcclusionHit {
    bool valid = false;
    Vector point;          // world
    Float distance = 0.0;  // from the ray's origin
};

// Above this many colliders the next object tested flushes the map first.
inline constexpr std::size_t kMaxOcclusionColliders = 512;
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
    // Flush, then forget the document.
    void Reset();
    // Binds the document; another document than the bound one flushes first.
    void Bind(BaseDocument* document);
    BaseDocument* GetDocument() const { return document_; }
    std::size_t ColliderCount() const { return colliders_.size(); }

    // Walks the sibling chain from `first` and everything below it, and records in `hit` the nearest
    // accepted intersection of the ray with their polygon objects. In slide mode the emitter's geometry
    // (the emitter, its children and caches) is passed through, and the "diapo" faces of any object. The
    // excluded object and its subtree are never tested. Binds nothing.
    void CastRay(BaseObject* first, bool parent_hidden, bool slide_mode, const BaseObject* excluded,
                 const BaseObject* emitter, bool inside_emitter, const Vector& origin,
                 const Vector& direction, OcclusionHit& hit);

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

    void TestObject(PolygonObject* object, bool slide_mode, bool inside_emitter, const Vector& origin,
                    const Vector& direction, OcclusionHit& hit);

    BaseDocument* document_ = nullptr;
    // By object identity (its GUID): a freed object and a new one at the same address never share one.
    std::unordered_map<UInt64, ColliderPtr> colliders_;
    std::vector<GeRayColResult> hits_;  // scratch of TestObject
};

}  // namespace cinema
