// Target tracking of a projector object. These steps run on the host's evaluation threads: they change
// only their own object and raise nothing.
#include "projector/object/tracking.h"

#include <algorithm>

#include "host_frames.h"
#include "math/aim_geometry.h"
#include "math/calc_input_rules.h"
#include "projector/object/aim.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr double kUnitsPerMetre = 100.0;
constexpr Float kLengthFloor = 0.001;
// Squared, so a move counts from 1e-4 cm on.
constexpr Float kMoveThreshold = 1e-8;  // squared cm
constexpr Float kSamePoint = 1e-6;      // squared cm
constexpr Float kSameAxis = 1e-12;      // squared difference of a rotation column
// About 0.26 degrees: an object facing its target this closely is not turned again.
constexpr Float kFacingCosine = 0.99999;
enum DragHandle : Int32 {
    kProjectorHandle = 0,
    kReservedHandle = 1,
    kTargetHandle = 2,
    kAxisCentreHandle = 6
};

Matrix RotationOf(const Matrix& m) {
    return Matrix(Vector(), m.v1, m.v2, m.v3);
}

// Compares the columns as they are, so a changed scale counts as well as a turn.
bool RotationChanged(const Matrix& a, const Matrix& b) {
    return (a.v1 - b.v1).GetSquaredLength() > kSameAxis || (a.v2 - b.v2).GetSquaredLength() > kSameAxis ||
           (a.v3 - b.v3).GetSquaredLength() > kSameAxis;
}

// The first build of an object neither built nor read before: base mode 1 and the hold state the axis-hold
// sub-container kept.
void RestoreFirstBuild(ProjectorGenerator& g, const BaseObject& object, BaseContainer& bc) {
    // Runs once per generator: the flag is set before anything is read, and KeepStackOrigin does
    // nothing until it is set.
    if (g.hold_state_known) return;
    g.hold_state_known = true;
    if (bc.GetInt32(kProjectorPlacementMode) != 1) bc.SetInt32(kProjectorPlacementMode, 1);
    Vector position, anchor, held;
    Int32 handle = 0;
    bool anchor_set = false, held_set = false;
    if (ReadAxisHoldState(&bc, position, handle, anchor, anchor_set, held, held_set)) {
        g.hold_mode = handle;
        g.build_origin = position;
        g.restore_on_execute = true;
        if (anchor_set) {
            g.anchor = anchor;
            g.anchor_valid = true;
        }
        if (held_set) {
            g.held_position = held;
            g.held = true;
            const Float distance = common_ketra::NominalThrowDistance(
                std::max(bc.GetFloat(kProjectorScreenWidth), kLengthFloor),
                std::max(bc.GetFloat(kProjectorThrowRatio), kLengthFloor), kUnitsPerMetre);
            // The pivot lies on the projector's axis: the full throw distance ahead, or half of it
            // for the axis-centre handle.
            g.axis_offset = Vector(0.0, 0.0, distance * (handle == kAxisCentreHandle ? 0.5 : 1.0));
        }
    }
    // Seeds the comparison in FollowMove, so that the first build does not see the whole distance
    // from the world origin as a move.
    g.last_position = GetObjectGlobalMatrix(&object).off;
    g.last_position_valid = true;
}

// A move of the object since the last build carries the points of the drag handle along. A move the code
// made itself is skipped once.
void FollowMove(ProjectorGenerator& g, BaseObject* object, BaseContainer& bc) {
    const Vector position = GetObjectGlobalMatrix(object).off;
    if (!g.last_position_valid) {
        g.last_position = position;
        g.last_position_valid = true;
        return;
    }
    const Vector delta = position - g.last_position;
    const bool moved = delta.GetSquaredLength() > kMoveThreshold;
    const bool by_code = g.moved_by_build;
    // Cleared whether or not a move is found, so one move by the code excuses at most one later
    // difference.
    g.moved_by_build = false;
    if (by_code && moved) return;
    // Updated before the free-from-target test: moves made while the object is free are not
    // replayed once it is aimed again.
    g.last_position = position;
    if (!moved || bc.GetBool(kProjectorFreeFromTarget)) return;

    switch (g.hold_mode) {
        case kTargetHandle:
            if (!g.anchor_valid || !g.held) return;
            // The held position stays as the pivot while the anchor travels with the object. The
            // aim is then taken along the line from the anchor to that pivot, and distance and
            // lens follow from the new geometry.
            g.anchor += delta;
            if ((g.held_position - g.anchor).GetSquaredLength() > kSamePoint) {
                g.ApplyWorldAimRotation(object,
                                        LookAlongMatrix(g.held_position - g.anchor, Vector(0.0, 1.0, 0.0)));
            }
            g.ApplyTargetDistance(object, &bc);
            g.PickLensForThrowRatio(object, &bc, false);
            return;
        case kProjectorHandle:
        case kReservedHandle:
            if (!g.anchor_valid) return;
            // Unless the drag carries the target, the anchor stays in the world and just the
            // distance to it changes.
            if (g.drag_state.carry_target) g.anchor += delta;
            g.ApplyTargetDistance(object, &bc);
            g.PickLensForThrowRatio(object, &bc, false);
            return;
        case kAxisCentreHandle:
            if (!g.anchor_valid || !g.held) return;
            // Object, pivot and anchor move by the same delta, so their distances and directions
            // stay as they were and neither aim nor lens needs work.
            g.held_position += delta;
            g.anchor += delta;
            return;
        default:
            return;
    }
}

// A rotation of an aimed object since the last build turns the anchor and held position about its
// position.
void FollowRotation(ProjectorGenerator& g, const BaseObject* object, const BaseContainer& bc) {
    if (bc.GetBool(kProjectorFreeFromTarget) || !g.anchor_valid) {
        // Dropping the flag makes the next aimed build take a fresh reference rotation, so turns
        // made while free never reach the anchor.
        g.hold_flag = false;
        return;
    }
    const Matrix global = GetObjectGlobalMatrix(object);
    const Matrix rotation = RotationOf(global);
    if (!g.hold_flag) {
        g.stored_rotation = rotation;
        g.hold_flag = true;
        return;
    }
    if (!RotationChanged(rotation, g.stored_rotation)) return;
    // The world rotation that leads from the stored orientation to the present one. After a
    // quarter turn, an anchor 300 cm ahead of the object is again 300 cm ahead of it, along the
    // new direction.
    const Matrix change = rotation * Invert(g.stored_rotation);
    g.stored_rotation = rotation;
    const Vector position = global.off;
    g.anchor = position + change.TransformDirection(g.anchor - position);
    if (g.held) g.held_position = position + change.TransformDirection(g.held_position - position);
}

}  // namespace

bool ReadAxisHoldState(const BaseContainer* container, Vector& position, Int32& drag_handle, Vector& anchor,
                       bool& anchor_set, Vector& held, bool& held_set) {
    // A null container reads as an empty one, so each output still gets a value. The anchor and
    // held position are filled even when the answer is false.
    const BaseContainer hold = container ? container->GetContainer(kAxisHoldContainer) : BaseContainer();
    position = hold.GetVector(kAxisHoldPosition);
    drag_handle = hold.GetInt32(kAxisHoldMode);
    anchor = hold.GetVector(kAxisHoldAnchor);
    anchor_set = anchor != Vector();
    held = hold.GetVector(kAxisHoldHeld);
    held_set = held != Vector();
    return position != Vector();
}

void ProjectorGenerator::UpdateAnchorDistance(BaseObject* object, bool skip) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || skip || !anchor_valid) return;
    // Without a distance the container keeps its previous value.
    if (const std::optional<Float> distance = TargetDistance(object)) {
        bc->SetFloat(kProjectorSceneDistance, *distance);
    }
}

void ProjectorGenerator::TrackTargetMoves(BaseObject* object) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc) return;
    try {
        // The order matters: restoring supplies the drag handle and last position that FollowMove
        // reads, and FollowRotation turns the points about the object's position, so they must
        // have followed its move first.
        RestoreFirstBuild(*this, *object, *bc);
        FollowMove(*this, object, *bc);
        if (!protection_adjusted) {
            // Set before the call, so the lock is released at most once per generator, even if the
            // release throws.
            protection_adjusted = true;
            ReleaseProjectorRotationLock(object);
        }
        FollowRotation(*this, object, *bc);
    } catch (...) {
        // A build never fails over the tracking: what was reached stays.
    }
}

void ProjectorGenerator::AimAtTarget(BaseObject* object) {
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || bc->GetBool(kProjectorFreeFromTarget)) return;
    try {
        const Float width = bc->GetFloat(kProjectorScreenWidth);
        const Float throw_ratio = bc->GetFloat(kProjectorThrowRatio);
        if (!anchor_valid && width > kLengthFloor && throw_ratio > kLengthFloor) {
            // An object without an anchor gets one on its own axis at throw ratio times width: 1.5
            // and 200 cm put it 300 cm ahead. Both values must exceed the floor.
            anchor = AxisPointAhead(object, throw_ratio * width);
            anchor_valid = true;
        }
        UpdateAnchorDistance(object, false);
        // In axis-centre mode with a held pivot the rotation is left alone; the distance above has
        // been updated by then.
        if (!anchor_valid || (hold_mode == kAxisCentreHandle && held)) return;

        const Matrix global = GetObjectGlobalMatrix(object);
        // The held pivot takes precedence over the anchor as the point to face.
        const Vector toward = (held ? held_position : anchor) - global.off;
        // Written as a negated comparison so that a NaN is turned away along with a target sitting
        // on the object.
        if (!(toward.GetSquaredLength() > kSamePoint)) return;
        const Float z_length = global.v3.GetLength();
        // The cosine of the angle between the object's z axis and the target. Dividing by the axis
        // length allows for scale, and a collapsed axis gives 0, which leads to a new aim.
        const Float cosine = z_length > 0.0 ? Dot(toward, global.v3) / (toward.GetLength() * z_length) : 0.0;
        if (cosine >= kFacingCosine) return;
        Vector up(0.0, 1.0, 0.0);
        if (!held) {
            common_ketra::AimState state;
            ReadAimState(state, bc);
            // With no pivot held, the up direction comes from the aim state in the container
            // instead of the world's y.
            up = FromKetraDir(common_ketra::ResolveAimUp(ToKetraDir(toward), state));
        }
        ApplyWorldAimRotation(object, LookAlongMatrix(toward, up));
    } catch (...) {
        // As above: the object keeps what was reached.
    }
}

}  // namespace cinema
