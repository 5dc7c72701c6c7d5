/*
 * Works out which receiving objects each map camera can see and marks those whose tags may need to
 * change. Boxes and visible sets live in SceneSyncState between passes, guarded by hashes, so
 * unchanged objects and cameras cost little. Within a pass UpdateReceiverBounds comes first, since
 * the view updates read its boxes and its list of changed receivers. UpdateViewVisibility then
 * runs for each view and collects the camera keys, and DropStaleViews uses the complete key set at
 * the end.
 */
#include "projector/illumination/receivers_frusta.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "host/camera.h"
#include "host/polygon_object.h"
#include "math/projector_camera.h"
#include "projector/illumination/scene_hook.h"
#include "projector/record/projector_functions.h"

namespace cinema {

namespace {

// A generator without info flag 0x80 stands for its children: it is measured through its cache.
constexpr Int32 kReceiverInfoMask = 0x84;

// One comparison asks for two things: the generator flag set and flag 0x80 clear.
bool IsInputGenerator(const BaseObject* op) {
    return (op->GetInfo() & kReceiverInfoMask) == OBJECT_GENERATOR;
}

bool IsReceiverObject(const BaseObject* op) {
    return IsInputGenerator(op) || dynamic_cast<const PolygonObject*>(op) != nullptr;
}

// Hashing the bit pattern makes the comparison exact: an unchanged NaN hashes the same each time,
// while 0.0 and -0.0 count as different.
UInt64 Bits(Float value) {
    return std::bit_cast<UInt64>(value);
}

UInt64 MixVector(UInt64 h, const Vector& v) {
    return SceneHashMix(SceneHashMix(SceneHashMix(h, Bits(v.x)), Bits(v.y)), Bits(v.z));
}

Vector UnitOrZero(const Vector& v) {
    const Float length = v.GetLength();
    return length > 0.0 ? v * (1.0 / length) : Vector();
}

// The plane passes through origin, with its inside where Dot(n, p) + offset >= 0. Normal (2, 0, 0)
// and origin (5, 0, 0) give n = (1, 0, 0) and offset -5, so x = 7 lies 2 inside. A zero normal
// gives 0 everywhere and excludes nothing.
FrustumPlane SidePlane(const Vector& normal, const Vector& origin) {
    const Vector n = UnitOrZero(normal);
    return {n, -Dot(n, origin)};
}

void AddCorner(Vector& min, Vector& max, const Vector& p) {
    min = Vector(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

}  // namespace

UInt64 SceneHashMixMatrix(UInt64 h, const Matrix& m) {
    return MixVector(MixVector(MixVector(MixVector(h, m.off), m.v1), m.v2), m.v3);
}

void CollectReceivers(BaseObject* first, std::vector<BaseObject*>& all, std::vector<BaseObject*>& receivers) {
    WalkObjectTreePruned(first, [&](BaseObject* op) {
        // The projector itself stays out of both lists, along with everything below it.
        if (op->GetType() == kProjectorObjectId) return WalkStep::SkipChildren;
        all.push_back(op);
        if (IsReceiverObject(op)) receivers.push_back(op);
        return IsInputGenerator(op) ? WalkStep::SkipChildren : WalkStep::Descend;
    });
}

UInt64 ReceiverGeometryHash(const BaseObject* object) {
    // The world matrix is mixed in besides the change counts, so a move inherited from a parent
    // also changes the hash.
    UInt64 h = SceneHashMixMatrix(kSceneHashSeed, object->GetMg());
    h = SceneHashMix(h, object->GetDirty(DirtyFlags::Matrix | DirtyFlags::Data | DirtyFlags::Cache));
    h = SceneHashMix(h, object->GetHDirty(HDIRTYFLAGS::OBJECT | HDIRTYFLAGS::OBJECT_MATRIX |
                                          HDIRTYFLAGS::OBJECT_HIERARCHY));
    if (const BaseObject* deformed = object->GetDeformCache())
        h = SceneHashMix(h, deformed->GetDirty(DirtyFlags::Data | DirtyFlags::Cache));
    return h;
}

void AccumulateObjectBox(const BaseObject* object, Int32& count, std::array<Vector, 8>& corners, Vector& min,
                         Vector& max) {
    const Vector radius = object->GetRad();
    // Only a box without extent on all three axes is skipped; a flat one, such as radius (50, 0,
    // 50), still counts.
    if (radius.x <= 0.0 && radius.y <= 0.0 && radius.z <= 0.0) return;
    const Vector centre = object->GetMp();
    const Matrix mg = object->GetMg();
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the sign on x, y and z: i = 5 is +x, -y, +z.
        const Vector local(centre.x + (i & 1 ? radius.x : -radius.x),
                           centre.y + (i & 2 ? radius.y : -radius.y),
                           centre.z + (i & 4 ? radius.z : -radius.z));
        const Vector world = mg * local;
        // The count rises only after the loop, so all eight corners of the first box are kept and
        // those of later boxes only widen min and max.
        if (count == 0) corners[static_cast<std::size_t>(i)] = world;
        AddCorner(min, max, world);
    }
    ++count;
}

void AccumulateCacheBounds(const BaseObject* first, Int32& count, std::array<Vector, 8>& corners, Vector& min,
                           Vector& max) {
    // Depth first without recursion: caches are walked from a stack of pending starts.
    std::vector<const BaseObject*> pending{first};
    while (!pending.empty()) {
        const BaseObject* start = pending.back();
        pending.pop_back();
        // Bounds the walk to the siblings of start and what lies below them; without it the walk
        // could climb out of this cache.
        const BaseObject* const above = start ? start->GetUp() : nullptr;
        for (const BaseObject* op = start; op;) {
            // A deform cache takes precedence over the plain cache, and an object with either is
            // measured through it and not by its own box, which would count the shape twice.
            if (const BaseObject* deformed = op->GetDeformCache()) {
                pending.push_back(deformed);
            } else if (const BaseObject* cache = op->GetCache()) {
                pending.push_back(cache);
            } else if (!op->GetBit(BIT_CONTROLOBJECT)) {
                AccumulateObjectBox(op, count, corners, min, max);
            }
            op = op->GetDown() ? op->GetDown() : NextObjectAfterSubtree(const_cast<BaseObject*>(op), above);
        }
    }
}

void ComputeReceiverCorners(const BaseObject* object, std::array<Vector, 8>& corners) {
    // The limits start inverted so that the first corner replaces both.
    Vector min(1e300, 1e300, 1e300);
    Vector max(-1e300, -1e300, -1e300);
    Int32 count = 0;
    if (const BaseObject* cache = object->GetShownCache())
        AccumulateCacheBounds(cache, count, corners, min, max);
    // No box came from a cache, so the object's own is tried; if that is empty too, all eight
    // corners collapse onto its position.
    if (count == 0) AccumulateObjectBox(object, count, corners, min, max);
    if (count == 0) {
        corners.fill(object->GetMg().off);
    } else if (count > 1) {
        for (int i = 0; i < 8; ++i) {
            corners[static_cast<std::size_t>(i)] =
                Vector(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
        }
    }
}

void UpdateReceiverBounds(SceneSyncState& state) {
    ++state.pass;
    state.changed_receivers.clear();
    for (BaseObject* op : state.receivers) {
        const UInt64 h = ReceiverGeometryHash(op);
        const auto [it, created] = state.receiver_bounds.try_emplace(KeyOf(op));
        ReceiverEntry& entry = it->second;
        entry.seen_pass = state.pass;
        // A new entry has no measured corners yet, so it is measured whatever its initial hash
        // holds.
        if (!created && entry.geometry_hash == h) continue;
        entry.geometry_hash = h;
        ComputeReceiverCorners(op, entry.corners);
        state.changed_receivers.push_back(op);
    }
    // Entries not stamped with this pass belong to objects that are no longer in the receiver
    // list.
    std::erase_if(state.receiver_bounds, [&](const auto& e) { return e.second.seen_pass != state.pass; });
}

// Without a camera the lens values read as 0 and the matrix is a default one, so the result is
// still defined.
MapFrustumInputs ReadMapFrustumInputs(const BaseObject* map_camera, bool maps_slide, Float aspect) {
    const BaseContainer* bc = map_camera ? map_camera->GetDataInstance() : nullptr;
    const auto read = [bc](Int32 id) { return bc ? bc->GetFloat(id) : 0.0; };
    MapFrustumInputs in;
    in.camera = KeyOf(map_camera);
    in.maps_slide = maps_slide;
    in.aspect = aspect;
    in.focal = read(kCameraFocus);
    in.aperture = read(kCameraAperture);
    in.offset_x = read(kCameraFilmOffsetX);
    in.offset_y = read(kCameraFilmOffsetY);
    in.mg = map_camera ? map_camera->GetMg() : Matrix();
    return in;
}

std::pair<MapFrustum, UInt64> BuildMapFrustum(const MapFrustumInputs& in) {
    common_ketra::CameraIntrinsics lens;
    lens.focal_mm = in.focal;
    lens.sensor_mm = in.aperture;
    lens.offset_x_widths = in.offset_x;
    lens.offset_y_heights = -in.offset_y;
    // The library takes height over width, so an aspect of 16:9 becomes 0.5625; an aspect of 0 or
    // less gives 0 instead of a division by zero.
    const common_ketra::ImageWindow window =
        common_ketra::CameraCullWindow(lens, in.aspect > 0.0 ? 1.0 / in.aspect : 0.0, kMapCullMargin);

    const Matrix& mg = in.mg;
    const Vector o = mg.off;
    const Vector x = UnitOrZero(mg.v1);
    const Vector y = UnitOrZero(mg.v2);
    const Vector z = UnitOrZero(mg.v3);
    MapFrustum frustum;
    // Keeps what lies at least 1e-6 in front of the lens along z.
    frustum.planes[0] = {z, -Dot(z, o) - 1e-6};
    // Before scaling, the test reads px - x0 * pz >= 0 in camera axes. With x0 = -0.5 and pz = 10,
    // px = -4 gives 1 and is inside, while px = -6 gives -1 and is outside. The other three sides
    // follow the same pattern.
    frustum.planes[1] = SidePlane(x - z * window.x0, o);
    frustum.planes[2] = SidePlane(-x + z * window.x1, o);
    frustum.planes[3] = SidePlane(y - z * window.y0, o);
    frustum.planes[4] = SidePlane(-y + z * window.y1, o);

    // The aspect is not mixed in by itself; it acts through the window edges.
    UInt64 h = SceneHashMix(kSceneHashSeed, in.camera);
    h = SceneHashMix(h, in.maps_slide ? 1 : 2);
    h = SceneHashMixMatrix(h, mg);
    for (Float v :
         {window.x0, window.x1, window.y0, window.y1, in.focal, in.aperture, in.offset_x, in.offset_y})
        h = SceneHashMix(h, Bits(v));
    return {frustum, h};
}

std::pair<MapFrustum, UInt64> BuildMapFrustum(const BaseObject* map_camera, bool maps_slide, Float aspect) {
    return BuildMapFrustum(ReadMapFrustumInputs(map_camera, maps_slide, aspect));
}

bool BoxTouchesFrustum(const MapFrustum& frustum, const std::array<Vector, 8>& corners) {
    for (const FrustumPlane& plane : frustum.planes) {
        const bool any = std::any_of(corners.begin(), corners.end(), [&plane](const Vector& c) {
            return Dot(plane.normal, c) + plane.offset >= 0.0;
        });
        // One plane with all corners outside proves that the box is out of view. A box beyond an
        // edge where no single plane has all eight outside passes, which costs work but hides
        // nothing.
        if (!any) return false;
    }
    return true;
}

namespace {

bool TouchesView(const SceneSyncState& state, const MapView& view, NodeKey key) {
    if (!view.maps_slide) return false;
    const auto it = state.receiver_bounds.find(key);
    return it != state.receiver_bounds.end() && BoxTouchesFrustum(view.frustum, it->second.corners);
}

// Tests every receiver against the new frustum. Objects coming into view become dirty at once,
// while those going out wait in leaving, so a moving camera does not change their tags on every
// pass.
void ComputeVisibleInFull(SceneSyncState& state, const MapView& view, ViewVisibility& e) {
    e.frustum_hash = view.frustum_hash;
    NodeKeySet old = std::move(e.visible);
    // A moved-from set has unspecified contents, so it is emptied before being filled again.
    e.visible.clear();
    if (view.maps_slide) {
        for (const BaseObject* op : state.receivers) {
            if (TouchesView(state, view, KeyOf(op))) e.visible.insert(KeyOf(op));
        }
    }
    e.still_passes = 0;
    for (NodeKey key : old) {
        if (!e.visible.contains(key)) e.leaving.insert(key);
    }
    for (NodeKey key : e.visible) {
        // An object that came back before its wait ended must not be treated as leaving later.
        e.leaving.erase(key);
        if (!old.contains(key)) state.dirty_objects.insert(key);
    }
}

void UpdateVisibleIncrementally(SceneSyncState& state, const MapView& view, ViewVisibility& e) {
    const Int32 previous = e.still_passes;
    e.still_passes = previous + 1;
    // The first pass after a frustum change finds previous = 0 and leaves the waiting objects
    // alone; the second finds 1, makes them dirty and empties the set.
    if (previous > 0 && !e.leaving.empty()) {
        state.dirty_objects.insert(e.leaving.begin(), e.leaving.end());
        e.leaving.clear();
    }
    // With the frustum unchanged, only a receiver whose box was measured again can cross it. Such
    // an object becomes dirty immediately, without waiting in leaving.
    for (const BaseObject* op : state.changed_receivers) {
        const NodeKey key = KeyOf(op);
        const bool in = e.visible.contains(key);
        const bool visible = TouchesView(state, view, key);
        if (in && !visible) {
            e.visible.erase(key);
            state.dirty_objects.insert(key);
        } else if (visible && !in) {
            e.visible.insert(key);
            state.dirty_objects.insert(key);
        }
    }
}

}  // namespace

void UpdateViewVisibility(SceneSyncState& state, MapView& view, NodeKeySet& keys) {
    const NodeKey camera = KeyOf(view.map_camera);
    keys.insert(camera);
    auto [it, created] = state.view_visibility.try_emplace(camera);
    ViewVisibility& e = it->second;
    // Points into the stored entry, so it may be used only while that entry remains in
    // view_visibility.
    view.visibility = &e;
    if (created) {
        e.material_hash = view.material_hash;
        ComputeVisibleInFull(state, view, e);
        return;
    }
    // Runs before the visible set is recomputed, so objects about to leave the view are marked for
    // the new material as well.
    if (e.material_hash != view.material_hash) {
        state.dirty_objects.insert(e.visible.begin(), e.visible.end());
        e.material_hash = view.material_hash;
    }
    if (e.frustum_hash != view.frustum_hash) {
        ComputeVisibleInFull(state, view, e);
    } else {
        UpdateVisibleIncrementally(state, view, e);
    }
}

// Needs the keys of all views of the pass; a view not yet updated would be taken for a removed one
// and lose its entry.
void DropStaleViews(SceneSyncState& state, const NodeKeySet& keys) {
    std::erase_if(state.view_visibility, [&](const auto& entry) {
        if (keys.contains(entry.first)) return false;
        state.dirty_objects.insert(entry.second.visible.begin(), entry.second.visible.end());
        return true;
    });
}

// Leaving objects still count as kept until the view has been still long enough to release them. A
// view that has not been through UpdateViewVisibility keeps nothing.
bool IsKeptInView(const MapView& view, NodeKey object) {
    return view.maps_slide && view.visibility &&
           (view.visibility->visible.contains(object) || view.visibility->leaving.contains(object));
}

}  // namespace cinema
