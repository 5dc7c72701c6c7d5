// With camera mapping on, the projectors selected most recently keep their real light within a budget of
// stack units; every other lit projector is shown through map cameras: real cameras under the projector
// that mirror the cameras of its generated hierarchy. Main thread only; nothing here is undoable.
#pragma once

#include <utility>
#include <vector>

#include "host/document.h"
#include "projector/illumination/scene_sync_state.h"
#include "projector/object/lookups.h"

namespace cinema {

// Selection stamp on a projector: grows each time a projector becomes selected (0: never stamped).
inline constexpr Int32 kProjectorSelectionStamp = 9020;
// The names of the map cameras of unit 0 and of the stack units.
inline constexpr const char* kMapCameraName = "QZ_MapCamera";
inline constexpr const char* kUnitMapCameraName = "QZ_MapCamera_Unit";
inline constexpr const char* kTransparencyNotice =
    "Projector: \"High Quality Transparency\" turned off in the viewport -- with it on, the projectors that "
    "keep their light hide every camera-mapped projection.";

// Stamps newly selected projectors, chooses those that keep their light (highest stamps first, as long as
// their stack units fit the budget of preference 1051) and writes their keeps-light flags (9021); while one
// keeps its light, switches the views' high-quality transparency off (with one notice per state). Sets
// `changed` when a flag or a view option changed.
void UpdateLightBudget(SceneSyncState& state, BaseDocument* document, bool& changed);

// The map cameras of a projector, one per camera of `cameras` in its order (created as the first child when
// missing); marked cameras that follow no unit, or a unit already served, are deleted. Unmarked cameras are
// left alone. Cameras that cannot be allocated give no pair.
std::vector<std::pair<BaseObject*, BaseObject*>> SyncMapCameras(BaseObject* projector,
                                                                const UnitCameraList& cameras, bool& changed);
// Marks the map camera and makes it follow its cache camera (FollowGeneratedCamera).
void KeepMapCameraInStep(BaseObject* map_camera, const BaseObject* cache_camera, bool& changed);

// The mark of map cameras and camera-mapping tags: container and both node bits.
bool CarriesMapMark(const BaseList2D* node);
// Writes whatever part of the mark is missing; true when something was written.
bool WriteMapMark(BaseList2D* node);

}  // namespace cinema
