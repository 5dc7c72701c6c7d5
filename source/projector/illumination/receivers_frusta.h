// Which scene objects each map camera sees, kept incrementally: the receiving objects and their eight-corner
// bounds guarded by a geometry hash, the culling frustum of a map camera with its change hash, a
// conservative box-frustum test, and per map camera the visible and leaving objects that decide whose
// texture tags a pass looks at.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "host/object.h"
#include "projector/illumination/scene_sync_state.h"

namespace cinema {

// Margin of the culling window around the picture, in picture widths (heights).
inline constexpr Float kMapCullMargin = 0.02;

// Appends, from `first` along its siblings and depth first, every object outside projector subtrees to
// `all` and the receivers among them (generators without info flag 0x80, polygon objects) to `receivers`.
// A generator's children are its input and are not walked.
void CollectReceivers(BaseObject* first, std::vector<BaseObject*>& all, std::vector<BaseObject*>& receivers);

// Mixes the bits of the matrix's offset and axes into the change hash.
UInt64 SceneHashMixMatrix(UInt64 h, const Matrix& m);

// The change hash of what shapes a receiver's bounds: its world matrix, its own and its hierarchy's change
// counts, and its deform cache's.
UInt64 ReceiverGeometryHash(const BaseObject* object);

// The eight world corners of what the object shows: the one box of a single part (oriented), the
// axis-aligned hull of several, the world position for none.
void ComputeReceiverCorners(const BaseObject* object, std::array<Vector, 8>& corners);
// Add the object's own box (AccumulateObjectBox), or the boxes of a cache hierarchy (AccumulateCacheBounds),
// to the running count, first corners and world min..max.
void AccumulateObjectBox(const BaseObject* object, Int32& count, std::array<Vector, 8>& corners, Vector& min,
                         Vector& max);
void AccumulateCacheBounds(const BaseObject* first, Int32& count, std::array<Vector, 8>& corners, Vector& min,
                           Vector& max);

// Refreshes `receiver_bounds` for the state's receivers (those whose hash changed are re-measured and listed
// in `changed_receivers`) and drops the entries of objects that are no receivers any more.
void UpdateReceiverBounds(SceneSyncState& state);

// What shapes the map camera's frustum (scene_sync_state.h).
MapFrustumInputs ReadMapFrustumInputs(const BaseObject* map_camera, bool maps_slide, Float aspect);

// The culling frustum of a map camera and the hash of everything that shapes it, `maps_slide` included.
std::pair<MapFrustum, UInt64> BuildMapFrustum(const MapFrustumInputs& inputs);
std::pair<MapFrustum, UInt64> BuildMapFrustum(const BaseObject* map_camera, bool maps_slide, Float aspect);
// False when some plane has every corner outside; conservative near the frustum's edges.
bool BoxTouchesFrustum(const MapFrustum& frustum, const std::array<Vector, 8>& corners);

// Brings the view's entry up to date (created when new; in full after a frustum change, else for the changed
// receivers only) and adds to `dirty_objects` every object whose tag for the view may have to change. The
// view's map camera joins `keys`.
void UpdateViewVisibility(SceneSyncState& state, MapView& view, NodeKeySet& keys);
// Removes the entries whose map camera is not in `keys`; their visible objects become dirty.
void DropStaleViews(SceneSyncState& state, const NodeKeySet& keys);
// The view maps its slide and holds the object among its visible or leaving objects.
bool IsKeptInView(const MapView& view, NodeKey object);

}  // namespace cinema
