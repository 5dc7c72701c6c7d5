// What the rest of the plugin looks up on projector objects and on the hierarchies they generate: cameras,
// stack units, camera mapping, the map cameras that follow the generated ones, the cone of a lit projector,
// the illuminance it gives at a point and its axis point. (ListProjectorObjects and MarkAllProjectorsDirty
// are in projector/record/projector_functions.h.)
#pragma once

#include <utility>
#include <vector>

#include "host/object.h"
#include "math/cone_description.h"

namespace cinema {

// (unit index, camera) pairs in depth-first order.
using UnitCameraList = std::vector<std::pair<Int32, BaseObject*>>;

// The first object, depth first from `first` through its following siblings (children before the next
// sibling), whose name contains "ProjectorCamera"; none when there is none.
BaseObject* FindProjectorCamera(BaseObject* first);
// Appends every camera of the tree from `first` whose 9030 is above 0, as (9030, camera).
void CollectUnitCameras(BaseObject* first, UnitCameraList& out);
// The cameras that map cameras follow below a generated root: its unit cameras, or (0, the projector camera)
// when there are none; empty without a projector camera.
void ListProjectorCameras(BaseObject* root, UnitCameraList& out);
// The stack units of the projector's generated hierarchy (nulls below its root holding 60020); at least 1.
Int32 CountStackUnits(const BaseObject* projector);

// Camera mapping is switched on in the preferences.
bool IsCameraMappingEnabled();
// Camera mapping applies to the projector: on in the preferences and not switched off by the projector's 9021
// (a missing object or container counts as not switched off).
bool UsesCameraMapping(const BaseObject* projector);

// Marks the calling thread as running the execution pass of `projector` for the scope:
// SyncProjectorMapCameras changes the scene only there or on the main thread.
class ProjectorExecutionScope {
public:
    explicit ProjectorExecutionScope(const BaseObject* projector);
    ~ProjectorExecutionScope();
    ProjectorExecutionScope(const ProjectorExecutionScope&) = delete;
    ProjectorExecutionScope& operator=(const ProjectorExecutionScope&) = delete;

private:
    const BaseObject* previous_;
};

// Puts the map camera where the followed camera is in the world and gives it that camera's lens: the world
// matrix is copied when the positions lie more than 1e-4 apart, else when the Z axes or else the X axes
// differ by more than 1e-7 (distance); each of 1006, 500, 1118 and 1119 (aperture width, focal length,
// film offsets) is copied when it differs. True when something was written.
bool FollowGeneratedCamera(BaseObject* map_camera, const BaseObject* followed);

// Keeps every map camera of the projector (a camera child holding 1067157 = 1) where the generated camera of
// its unit (9030) is, with its lens (FollowGeneratedCamera). Only on the main thread or in the projector's
// own execution pass; elsewhere, and for map cameras without a camera to follow, nothing changes.
void SyncProjectorMapCameras(BaseObject* projector);

// The cone of a projector whose lamp is effectively on; false, and the cone untouched, otherwise.
bool ReadEmittingProjectorOptics(const BaseObject* projector, common_ketra::ConeDescription& cone);
// The illuminance (lux) and the distance from the lens (cm) at a host point (cm) in the cone's light; false
// with both 0 when the point is not lit.
bool IlluminanceAtPoint(const common_ketra::ConeDescription& cone, const Vector& point, Float& lux,
                        Float& distance);
// The anchor of the projector when it holds one, else the point on its lens axis at the nominal throw
// distance (screen width x throw ratio) in front of its axis point; false for an object that is not a
// projector with its node data.
bool GetProjectorAxisPoint(const BaseObject* projector, Vector& point);

}  // namespace cinema
