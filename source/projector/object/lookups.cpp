/*
 * Answers questions about projector objects by walking their generated hierarchies and reading
 * their containers, and keeps map cameras in step with the generated ones. SyncProjectorMapCameras
 * lists the cameras in the projector's cache, pairs them with the map cameras by unit index and
 * lets FollowGeneratedCamera copy placement and lens. Off the main thread that needs a
 * ProjectorExecutionScope for the same projector on the calling thread. The light queries go from
 * a lit projector to its cone, and from a cone to the illuminance at a point.
 */
#include "projector/object/lookups.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "host/jobs.h"
#include "host_frames.h"
#include "preferences.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

// Kept per thread, so a pass running on one thread gives no other thread leave to change the
// scene.
thread_local const BaseObject* t_executing_projector = nullptr;

// Camera parameters a map camera takes from the camera it follows: aperture width, focal length, horizontal
// and vertical film offset.
constexpr Int32 kFollowedCameraParams[] = {1006, 500, 1118, 1119};

// The Y axis is not compared: in an orthonormal frame of fixed handedness the other two axes
// determine it.
bool PlacementDiffers(const Matrix& a, const Matrix& b) {
    if ((a.off - b.off).GetLength() > 1e-4) return true;
    if ((a.v3 - b.v3).GetLength() > 1e-7) return true;
    return (a.v1 - b.v1).GetLength() > 1e-7;
}

}  // namespace

BaseObject* FindProjectorCamera(BaseObject* first) {
    BaseObject* found = nullptr;
    WalkObjectTree(first, [&](BaseObject* op) {
        if (op->GetName().Utf8().find("ProjectorCamera") != std::string::npos) found = op;
        // Returning false ends the walk, so the first match is the one kept.
        return found == nullptr;
    });
    return found;
}

void CollectUnitCameras(BaseObject* first, UnitCameraList& out) {
    WalkObjectTree(first, [&](BaseObject* op) {
        const BaseContainer* bc = op->GetDataInstance();
        if (op->GetType() == kCameraObjectType && bc && bc->GetInt32(kProjectorUnitIndex) > 0) {
            out.emplace_back(bc->GetInt32(kProjectorUnitIndex), op);
        }
        return true;
    });
}

// The list is cleared first, so a caller may reuse it. The named camera is required even when unit
// cameras exist. Two unit cameras give the pairs (1, camera) and (2, camera); a lone projector
// camera gives (0, camera), which matches a map camera whose unit index is 0.
void ListProjectorCameras(BaseObject* root, UnitCameraList& out) {
    out.clear();
    if (!root) return;
    BaseObject* camera = FindProjectorCamera(root->GetDown());
    if (!camera) return;
    CollectUnitCameras(root->GetDown(), out);
    if (out.empty()) out.emplace_back(0, camera);
}

// Only direct children of the cache root are counted, so nulls deeper down do not add units. Three
// matching nulls give 3; one, none or a missing cache gives 1.
Int32 CountStackUnits(const BaseObject* projector) {
    const BaseObject* root = projector ? projector->GetCache() : nullptr;
    if (!root) return 1;
    Int32 units = 0;
    for (const BaseObject* op = root->GetDown(); op; op = op->GetNext()) {
        const BaseContainer* bc = op->GetDataInstance();
        if (op->GetType() == kNullObjectType && bc && bc->Contains(kStackUnitRow)) ++units;
    }
    return units < 2 ? 1 : units;
}

bool IsCameraMappingEnabled() {
    return ProjectorPreferences::GetFlag1050();
}

bool UsesCameraMapping(const BaseObject* projector) {
    if (!IsCameraMappingEnabled()) return false;
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    return !(bc && bc->GetBool(kProjectorNoCameraMapping));
}

// Scopes nest: each remembers the projector that was current, and its destructor puts that one
// back. After an inner scope for B within one for A, the thread counts as running A again. A scope
// must therefore end on the thread that opened it.
ProjectorExecutionScope::ProjectorExecutionScope(const BaseObject* projector)
    : previous_(t_executing_projector) {
    t_executing_projector = projector;
}

ProjectorExecutionScope::~ProjectorExecutionScope() {
    t_executing_projector = previous_;
}

void SyncProjectorMapCameras(BaseObject* projector) {
    if (!projector) return;
    // The pointer has to match this projector, so the pass of one projector cannot move the map
    // cameras of another.
    if (!maxon::IsMainThread() && t_executing_projector != projector) return;
    UnitCameraList follow;
    bool listed = false;
    for (BaseObject* child = projector->GetDown(); child; child = child->GetNext()) {
        BaseContainer* bc = child->GetDataInstance();
        if (child->GetType() != kCameraObjectType || !bc || bc->GetInt32(kProjectorObjectId) != 1) continue;
        // The cache is walked once, and only when a first map camera turns up, so a projector
        // without map cameras costs no walk.
        if (!listed) {
            ListProjectorCameras(projector->GetCache(), follow);
            listed = true;
            if (follow.empty()) return;
        }
        const Int32 unit = bc->GetInt32(kProjectorUnitIndex);
        const auto it =
            std::find_if(follow.begin(), follow.end(), [&](const auto& e) { return e.first == unit; });
        if (it == follow.end()) continue;
        FollowGeneratedCamera(child, it->second);
    }
}

bool FollowGeneratedCamera(BaseObject* map_camera, const BaseObject* followed) {
    if (!map_camera || !followed) return false;
    bool changed = false;
    // A generated camera lies in its projector's frame: its global matrix is its place in the world.
    const Matrix target = followed->GetMg();
    // The tolerance keeps rounding noise from counting as a change: a shift of 0.00005 with equal
    // axes writes nothing.
    if (PlacementDiffers(map_camera->GetMg(), target)) {
        map_camera->SetMg(target);
        changed = true;
    }
    const BaseContainer* source = followed->GetDataInstance();
    BaseContainer* bc = map_camera->GetDataInstance();
    // The placement may already have been written by now, so the result reports that and not a
    // plain false.
    if (!source || !bc) return changed;
    for (Int32 id : kFollowedCameraParams) {
        const Float value = source->GetFloat(id);
        // An exact comparison is enough here, since the value is copied unaltered and compares
        // equal on the next call.
        if (bc->GetFloat(id) != value) {
            bc->SetFloat(id, value);
            changed = true;
        }
    }
    return changed;
}

bool ReadEmittingProjectorOptics(const BaseObject* projector, common_ketra::ConeDescription& cone) {
    if (!projector || projector->GetType() != kProjectorObjectId || !IsProjectorLit(projector)) return false;
    const auto* generator = projector->GetNodeData<ProjectorGenerator>();
    return generator && generator->ReadConeDescription(projector, cone);
}

bool IlluminanceAtPoint(const common_ketra::ConeDescription& cone, const Vector& point, Float& lux,
                        Float& distance) {
    lux = 0.0;
    distance = 0.0;
    try {
        const common_ketra::ProjectorLightSource light = ProjectorLightSourceFromCone(cone, std::string());
        Float metres = 0.0;
        if (!light.LocatePoint(ToKetraPoint(point), lux, metres)) {
            // LocatePoint receives `lux` by reference and may have written to it, so it is zeroed
            // again; `distance` is still 0.
            lux = 0.0;
            return false;
        }
        // The light source measures in metres and the host in centimetres: 2.5 m becomes 250.
        distance = metres * 100.0;
        return true;
    } catch (const std::exception&) {
        // A cone whose axes span no frame lights nothing.
        lux = 0.0;
        distance = 0.0;
        return false;
    }
}

bool GetProjectorAxisPoint(const BaseObject* projector, Vector& point) {
    const auto* generator = projector ? projector->GetNodeData<ProjectorGenerator>() : nullptr;
    const BaseContainer* bc = projector ? projector->GetDataInstance() : nullptr;
    if (!generator || !bc) return false;
    if (generator->anchor_valid) {
        point = generator->anchor;
        return true;
    }
    // The floors keep a missing or zero parameter from collapsing the distance to 0. A width of
    // 200 at a throw ratio of 1.5 puts the point 300 ahead.
    const Float distance = std::max(bc->GetFloat(kProjectorScreenWidth), 0.001) *
                           std::max(bc->GetFloat(kProjectorThrowRatio), 0.001);
    point = generator->AxisPointAhead(projector, distance);
    return true;
}

}  // namespace cinema
