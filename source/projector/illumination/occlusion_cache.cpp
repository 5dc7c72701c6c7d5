/*
 * Finds the nearest surface along a ray through a document, to tell whether something stands
 * between two points or which point lies under the cursor. SegmentBlocked and PickSurface bind the
 * document and call CastRay, which walks the objects or, after Freeze, asks the OccluderIndex;
 * both routes end in TestObject. That casts in the object's own frame against a mesh collider from
 * ColliderOf, which reuses colliders for equal geometry. Binding another document drops the
 * colliders and the index.
 */
#include "projector/illumination/occlusion_cache.h"

#include <map>
#include <vector>

#include "host/output.h"
#include "host/polygon_object.h"
#include "host_frames.h"
#include "projector/illumination/occluder_index.h"
#include "util/fnv_hash.h"

namespace cinema {

namespace {

// Objects nearer than this to the ray's origin in a parallel view are found by moving the origin back.
constexpr Float kParallelPickBackOff = 1000000.0;
// Screen depth of the second point of a pick; it serves to find the ray's direction and does not
// limit its reach.
constexpr Float kPickDepth = 1000.0;
constexpr Float kDirectionEpsilon = 1e-9;

// The segment is built in the library's frame, then its origin and direction are put back into
// host coordinates while keeping the library's vector type. Callers therefore unpack them with
// AsHostVector; converting the frame again would be wrong.
common_ketra::Segment HostSegment(const Vector& from, const Vector& to) {
    common_ketra::Segment s =
        common_ketra::MakeSegment(ToKetraDir(from), ToKetraDir(to), kOcclusionSegmentEpsilon);
    s.origin = AsLibraryVector(FromKetraDir(s.origin));
    s.direction = AsLibraryVector(FromKetraDir(s.direction));
    return s;
}

// An occluder as a refusal names it: the object, and the generator whose cache holds it.
std::string OccluderName(const BaseObject* object) {
    std::string name = "object " + maxon::QuotedPrintable(object->GetName().Utf8());
    // Climbs to the nearest ancestor that is the root of a cache, so with nested generators the
    // innermost one is named.
    for (const BaseObject* p = object; p; p = p->GetUp()) {
        if (const BaseObject* generator = p->GetCacheParent()) {
            name += " of " + maxon::QuotedPrintable(generator->GetName().Utf8());
            break;
        }
    }
    return name;
}

}  // namespace

// The object's own mode decides first; only an undefined one takes over the parent's state.
bool IsEditorHidden(const BaseObject* object, bool parent_hidden) {
    const Int32 mode = object->GetEditorMode();
    return mode == MODE_OFF || (mode == MODE_UNDEF && parent_hidden);
}

const BaseSelect* FindSlideSelection(const BaseObject* object) {
    if (!object) return nullptr;
    for (const BaseTag* tag : object->GetTags()) {
        // The first polygon selection with this name decides, and later tags of the same name are
        // not looked at.
        if (tag->GetType() != kPolygonSelectionTagType || tag->GetName() != String("diapo")) continue;
        const auto* selection = dynamic_cast<const SelectionTag*>(tag);
        return selection ? selection->GetBaseSelect() : nullptr;
    }
    return nullptr;
}

common_ketra::Segment OcclusionSegment(const Vector& from, const Vector& to) {
    return HostSegment(from, to);
}

bool OcclusionSegmentBlocked(const Vector& from, const Vector& to, Float distance) {
    return HostSegment(from, to).Reaches(distance);
}

// One rule for two moments: before a test, with false for the hit, to leave out whole objects, and
// after it for each hit on an object with slide faces.
bool OccluderShadowsBeamEntry(bool inside_emitter, bool has_slide_faces, bool hit_on_slide_face) {
    return common_ketra::OccluderShadowsBeam(inside_emitter, has_slide_faces, hit_on_slide_face);
}

void OcclusionCache::ColliderFree::operator()(GeRayCollider* collider) const {
    GeRayCollider::Free(collider);
}

OcclusionCache::OcclusionCache() = default;
// Defined here, where OccluderIndex is a complete type, as deleting frozen_ requires.
OcclusionCache::~OcclusionCache() = default;

// Drops both maps together but leaves the frozen index, which holds no colliders.
void OcclusionCache::Flush() {
    colliders_.clear();
    objects_.clear();
}

void OcclusionCache::Reset() {
    Flush();
    Thaw();
    document_ = nullptr;
}

void OcclusionCache::Bind(BaseDocument* document) {
    if (document == document_) return;
    Flush();
    Thaw();
    document_ = document;
}

// Bind comes first because changing the document thaws. Freezing the same document again rebuilds
// the index, which is how later scene edits get into it.
void OcclusionCache::Freeze(BaseDocument* document) {
    Bind(document);
    frozen_ = document ? std::make_unique<OccluderIndex>(document) : nullptr;
}

void OcclusionCache::Thaw() {
    frozen_.reset();
}

// Works in two steps: the object's GUID leads to its geometry key, and the key to a collider. The
// key holds no matrix, so moved objects and identical copies share one collider. Returns null when
// the collider cannot be allocated or built.
GeRayCollider* OcclusionCache::ColliderOf(PolygonObject* object) {
    // Flushing happens before any reference into the maps is taken; doing it further down would
    // leave them dangling.
    if (colliders_.size() > kMaxOcclusionColliders || objects_.size() > kMaxOcclusionObjects) Flush();
    const UInt32 dirty = object->GetDirty(DirtyFlags::Data);
    const auto [known, added] = objects_.try_emplace(object->GetGUID());
    ObjectGeometry& geometry = known->second;
    // The bytes are hashed only for a new object or a changed dirty count; otherwise the stored
    // key is used.
    if (added || geometry.data_dirty != dirty) {
        const Int32 points = object->GetPointCount();
        const Int32 polygons = object->GetPolygonCount();
        const auto* point_bytes = reinterpret_cast<const std::uint8_t*>(object->GetPointR());
        const auto* polygon_bytes = reinterpret_cast<const std::uint8_t*>(object->GetPolygonR());
        common_ketra::FnvHash hash;
        if (point_bytes) hash.MixBytes(point_bytes, point_bytes + sizeof(Vector) * points);
        if (polygon_bytes) hash.MixBytes(polygon_bytes, polygon_bytes + sizeof(CPolygon) * polygons);
        geometry = {dirty, {hash.Value(), points, polygons}};
    }
    ColliderPtr& collider = colliders_[geometry.key];
    if (!collider) collider.reset(GeRayCollider::Alloc());
    if (!collider) return nullptr;
    // A collider that failed to build stays unbuilt in the map, so the next call for this geometry
    // tries again.
    if (!collider->IsBuilt() &&
        !collider->InitMesh({object->GetPointR(), static_cast<std::size_t>(geometry.key.points)},
                            {object->GetPolygonR(), static_cast<std::size_t>(geometry.key.polygons)})) {
        // Only the first refusal is kept; later ones do not overwrite it.
        if (collider->BuildRefusedReach() && refusal_.empty())
            refusal_ = OccluderName(object) + " has a point beyond the occlusion rays' reach (1e15 cm)";
        return nullptr;
    }
    return collider.get();
}

void OcclusionCache::TestObject(PolygonObject* object, bool slide_mode, bool inside_emitter,
                                const Vector& origin, const Vector& direction, OcclusionHit& hit) {
    // Counts attempts, including objects that are refused or missed.
    ++tested_;
    GeRayCollider* collider = ColliderOf(object);
    if (!collider) return;

    const Matrix mg = object->GetMg();
    const Matrix inverse = Invert(mg);
    const Vector local_origin = inverse * origin;
    if (!RayColliderReaches(local_origin)) {
        if (refusal_.empty())
            refusal_ = "a ray taken into the frame of " + OccluderName(object) +
                       " starts beyond the occlusion rays' reach (1e15 cm)";
        return;
    }
    // The object's scale changes the length of the direction, so it is normalised again for the
    // collider. Local distances then differ from world ones: at scale 2, a local hit at 5 lies 10
    // away in the world.
    Vector local_direction = inverse.TransformDirection(direction);
    const Float length = local_direction.GetLength();
    // Written as a negation so that a NaN length is turned away along with a vanishing one.
    if (!(length > kDirectionEpsilon)) return;
    local_direction = local_direction * (1.0 / length);

    // Measures the distance in world space, which makes hits from objects of different scale
    // comparable. Equal distances keep the earlier hit.
    auto consider = [&](const GeRayColResult& r) {
        const Vector world = mg * r.hitpos;
        const Float distance = (world - origin).GetLength();
        if (!hit.valid || distance < hit.distance) {
            hit.valid = true;
            hit.point = world;
            hit.distance = distance;
        }
    };
    const BaseSelect* slide = slide_mode ? FindSlideSelection(object) : nullptr;
    if (!slide) {
        // Only the nearest hit counts: the traversal stops at it.
        GeRayColResult nearest;
        if (collider->IntersectNearest(local_origin, local_direction, kOcclusionRayLength, nearest))
            consider(nearest);
        return;
    }
    std::vector<GeRayColResult>& hits = hits_;
    // With slide faces, the nearest hit may be on a face that casts no shadow, so all hits are
    // fetched and judged by face. The list is a member reused between calls, so TestObject must
    // not be entered again while it is in use.
    if (!collider->IntersectAll(local_origin, local_direction, kOcclusionRayLength, hits)) return;
    for (const GeRayColResult& r : hits) {
        if (OccluderShadowsBeamEntry(inside_emitter, true, slide->IsSelected(r.face_id))) consider(r);
    }
}

void OcclusionCache::CastRay(BaseObject* first, bool parent_hidden, bool slide_mode,
                             const BaseObject* excluded, const BaseObject* emitter, bool inside_emitter,
                             const Vector& origin, const Vector& direction, OcclusionHit& hit) {
    // The index stands for a walk of the whole bound document from its first object, outside any
    // hidden parent or emitter. Other starting points, such as a cache or a child list, take the
    // walk below.
    if (frozen_ && !parent_hidden && !inside_emitter && frozen_->GetDocument() == document_ && document_ &&
        first == document_->GetFirstObject()) {
        frozen_->Cast(
            slide_mode, excluded, emitter, origin, direction,
            [&](PolygonObject* object, bool inside, OcclusionHit& found) {
                TestObject(object, slide_mode, inside, origin, direction, found);
            },
            hit);
        return;
    }
    for (BaseObject* op = first; op; op = op->GetNext()) {
        // Skips the object's cache and children as well, since neither call below is reached.
        if (excluded && op == excluded) continue;
        // Once true, this is handed down to the cache and the children, so everything under the
        // emitter counts as part of it.
        const bool inside = inside_emitter || (emitter && op == emitter);
        const bool hidden = IsEditorHidden(op, parent_hidden);
        if (BaseObject* cache = op->GetShownCache()) {
            if (!hidden) CastRay(cache, false, slide_mode, excluded, emitter, inside, origin, direction, hit);
        } else if (!hidden && !op->GetBit(BIT_CONTROLOBJECT)) {
            auto* polygon = dynamic_cast<PolygonObject*>(op);
            // Asked before TestObject so that an object which cannot shadow the beam costs no
            // collider.
            const bool qualifies =
                !slide_mode || OccluderShadowsBeamEntry(inside, FindSlideSelection(op) != nullptr, false);
            if (polygon && qualifies) TestObject(polygon, slide_mode, inside, origin, direction, hit);
        }
        CastRay(op->GetDown(), hidden, slide_mode, excluded, emitter, inside, origin, direction, hit);
    }
}

bool OcclusionCache::SegmentBlocked(BaseDocument* document, const Vector& from, const Vector& to,
                                    const BaseObject* excluded, const BaseObject* emitter) {
    if (!document) return false;
    Bind(document);
    const common_ketra::Segment segment = HostSegment(from, to);
    // A segment the library finds invalid counts as not blocked.
    if (!segment.valid) return false;
    OcclusionHit hit;
    CastRay(document->GetFirstObject(), false, true, excluded, emitter, false, AsHostVector(segment.origin),
            AsHostVector(segment.direction), hit);
    // The ray runs on past the far end, so the nearest hit must also lie within the segment's
    // reach.
    return hit.valid && segment.Reaches(hit.distance);
}

// Keyed by the document's serial instead of its address, which a later document could reuse. The
// lock guards the map, not the use of the cache handed out. Holders of the shared pointer keep
// their cache alive after the document's entry is gone.
std::shared_ptr<SharedOcclusionCache> DocumentOcclusionCache(BaseDocument* document) {
    if (!document) return nullptr;
    static std::mutex lock;
    static std::map<UInt64, std::shared_ptr<SharedOcclusionCache>> caches;
    static std::once_flag once;
    std::call_once(once, [] {
        AddDocumentFreedHook([](UInt64 serial) {
            // Declared before the guard so that it is destroyed after it: a cache released here is
            // torn down with the lock already free.
            std::shared_ptr<SharedOcclusionCache> dropped;
            std::lock_guard<std::mutex> guard(lock);
            if (const auto it = caches.find(serial); it != caches.end()) {
                dropped = std::move(it->second);
                caches.erase(it);
            }
        });
    });
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<SharedOcclusionCache>& shared = caches[document->GetNodeSerial()];
    if (!shared) shared = std::make_shared<SharedOcclusionCache>();
    return shared;
}

// Takes the plain nearest surface, with no slide rule, exclusion or emitter. A null document or
// view, or a degenerate view direction, gives an invalid hit.
OcclusionHit OcclusionCache::PickSurface(BaseDocument* document, BaseDraw* view, Float x, Float y) {
    OcclusionHit hit;
    if (!document || !view) return hit;
    Vector origin = view->SW(Vector(x, y, 0.0));
    Vector direction = view->SW(Vector(x, y, kPickDepth)) - origin;
    const Float length = direction.GetLength();
    if (!(length >= kDirectionEpsilon)) return hit;
    direction = direction * (1.0 / length);
    // In a parallel view the distance in the result counts from the moved origin: a surface 300 in
    // front of the screen point reports 1000300. A perspective ray is not moved, as that would
    // pick up objects behind its start.
    if (view->GetProjection() != CameraProjection::Perspective)
        origin = origin - direction * kParallelPickBackOff;
    Bind(document);
    CastRay(document->GetFirstObject(), false, false, nullptr, nullptr, false, origin, direction, hit);
    return hit;
}

}  // namespace cinema
