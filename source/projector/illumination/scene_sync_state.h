// The records of the camera-mapping synchronisation: what the scene hook keeps between passes (receiver
// bounds, per map camera the objects it sees) and what one pass builds (the map views). Objects that outlive
// a pass are held by their node identity (GetNodeSerial) and looked up in the document before any use, so a
// receiver, projector or map camera deleted between passes is never touched.
#pragma once

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/link.h"
#include "host/material.h"
#include "host/object.h"
#include "host/tags.h"
#include "projector/object/lookups.h"

namespace cinema {

// The mark of map cameras and camera-mapping texture tags: this integer 1 in their container and node bits
// 78 (hidden in the editor) and 63 (hidden in the managers).
inline constexpr Int32 kMapItemMark = 1067157;

// A node's identity that a freed node never shares with a later one.
using NodeKey = UInt64;
using NodeKeySet = std::unordered_set<NodeKey>;

inline NodeKey KeyOf(const BaseList2D* node) {
    return node ? node->GetNodeSerial() : 0;
}
// The object of the key when it lives in `document`; none otherwise.
BaseObject* ResolveObjectKey(NodeKey key, const BaseDocument* document);

// Plane: inside when normal . p + offset >= 0.
struct FrustumPlane {
    Vector normal;
    Float offset = 0.0;
};

// Plane 0 faces forward, 1 to 4 are the left, right, bottom and top sides of the culling window; no far
// plane.
struct MapFrustum {
    std::array<FrustumPlane, 5> planes;
};

// Everything that shapes a map camera's culling frustum: the camera's identity, its lens (500, 1006, 1118,
// 1119) and global matrix, the picture aspect and whether the view maps its slide.
struct MapFrustumInputs {
    NodeKey camera = 0;
    bool maps_slide = false;
    Float aspect = 0.0;
    Float focal = 0.0;
    Float aperture = 0.0;
    Float offset_x = 0.0;
    Float offset_y = 0.0;
    Matrix mg;

    bool operator==(const MapFrustumInputs&) const = default;
};

// A receiver's eight world corners (host units) and the geometry hash they were taken at.
struct ReceiverEntry {
    UInt64 geometry_hash = 0;
    std::array<Vector, 8> corners;
    UInt64 seen_pass = 0;  // the pass that last found the object among the receivers
};

// What one map camera sees, kept between passes.
struct ViewVisibility {
    UInt64 frustum_hash = 0;   // of the view when `visible` was last computed in full
    UInt64 material_hash = 0;  // of the view at the last pass
    NodeKeySet visible;        // receivers touching the frustum while the view maps its slide
    NodeKeySet leaving;        // dropped out of `visible` by a frustum change; kept two still passes
    Int32 still_passes = 0;    // passes since the last full computation
};

// One (projector, map camera) pair of the current pass.
struct MapView {
    BaseObject* projector = nullptr;
    BaseObject* map_camera = nullptr;
    BaseMaterial* slide_material = nullptr;
    Float aspect = 16.0 / 9.0;
    bool maps_slide = false;
    MapFrustum frustum;
    UInt64 frustum_hash = 0;
    UInt64 material_hash = 0;
    BaseTag* prototype_tag = nullptr;      // owned while a tag pass runs
    ViewVisibility* visibility = nullptr;  // the entry of `view_visibility`, set during the pass
};

// A map camera's culling frustum with what it was built from.
struct BuiltMapFrustum {
    MapFrustumInputs inputs;
    MapFrustum frustum;
    UInt64 hash = 0;
};

// What the passes looked up on one projector, reused while what it was found from stays: the cameras of its
// cache while the cache is the same node (GetGUID) and the projector's cache count is unchanged; its slide
// material while the projector's link to it and the document's material count are unchanged; its map
// cameras' frusta while their inputs are equal.
struct ProjectorLookup {
    UInt64 cache_guid = 0;
    UInt32 cache_dirty = 0;
    UnitCameraList cameras;
    BaseLink material_link;
    UInt64 material_changes = 0;  // the document's identity mixed with its material count
    BaseMaterial* slide_material = nullptr;
    std::vector<BuiltMapFrustum> frusta;  // of its map cameras at the last pass
    UInt64 seen_pass = 0;                 // the last pass that looked the projector up
};

// The synchronisation's state in the scene hook of one document (main thread only).
struct SceneSyncState {
    // Refilled by every pass.
    std::vector<BaseObject*> projectors;
    std::vector<MapView> map_views;
    std::vector<BaseObject*> scene_objects;  // every object outside projector subtrees
    std::vector<BaseObject*> receivers;
    std::vector<BaseObject*> changed_receivers;
    NodeKeySet dirty_objects;                     // objects whose marked tags this pass looks at
    std::vector<BuiltMapFrustum> frusta_scratch;  // one projector's frusta while they are built
    // Kept between passes.
    std::unordered_map<NodeKey, ReceiverEntry> receiver_bounds;
    std::unordered_map<NodeKey, ViewVisibility> view_visibility;     // by map camera
    std::unordered_map<NodeKey, ProjectorLookup> projector_lookups;  // by projector
    NodeKeySet selected_projectors;
    bool force_full_pass = true;
    // The still-scene key after the last pass that found nothing to do (0 for none): its hash and the slide
    // links it saw, in scene order. A pass that finds them equal has nothing to do either.
    UInt64 still_key = 0;
    std::vector<BaseLink> still_links;
    std::vector<BaseLink> links_scratch;
    NodeKey last_document = 0;
    bool transparency_notice_shown = false;
    UInt64 pass = 0;         // counts the receiver walks
    UInt64 lookup_pass = 0;  // counts the projector lookups

    bool IsReceiver(NodeKey key) const {
        const auto it = receiver_bounds.find(key);
        return it != receiver_bounds.end() && it->second.seen_pass == pass;
    }
};

}  // namespace cinema
