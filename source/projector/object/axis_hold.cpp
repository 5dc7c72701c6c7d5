// The hold that keeps a projector's axis point, held position or anchor in place while its parameters change.
#include "projector/object/projector_generator.h"
#include "projector/optics/width_functions.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

Vector ProjectorGenerator::GetAxisPointLocal(const BaseObject* object) const {
    // The result is the negated local position, so the matrix times its negative gives the world
    // point back. For an unrotated object at z = 10 held at z = 4, the inverse gives -6 and the
    // result is 6; -6 from the object lands on 4 again.
    if (object && held) return -(Invert(GetObjectGlobalMatrix(object)) * held_position);
    return axis_offset;
}

Vector ProjectorGenerator::TargetSideDirection(const BaseObject* object) const {
    if (!object) return Vector(1.0, 0.0, 0.0);
    Matrix rotation = GetObjectGlobalMatrix(object);
    const Vector local = GetAxisPointLocal(object);
    const Vector pivot =
        rotation.off - (rotation.v1 * local.x + rotation.v2 * local.y + rotation.v3 * local.z);
    const Vector d = anchor - pivot;
    // A horizontal vector at right angles to the line to the anchor: d = (0, 0, 5) gives (5, 0,
    // 0). With the anchor straight above or below, no such side is defined, so world X stands in.
    const Vector side = d.x * d.x + d.z * d.z < 1e-9 ? Vector(1.0, 0.0, 0.0) : Vector(d.z, 0.0, -d.x);
    // The translation was needed for the pivot above; it is cleared now because the inverse must
    // turn a direction, not move a point.
    rotation.off = Vector();
    const Vector inObject = Invert(rotation) * side;
    return inObject.GetLength() > 0.0 ? inObject.GetNormalized() : inObject;
}

std::optional<Float> ProjectorGenerator::TargetDistance(const BaseObject* object) const {
    if (!object || !anchor_valid) return std::nullopt;
    const Vector lens_point = held ? held_position : GetObjectGlobalMatrix(object) * -axis_offset;
    const Float distance = (anchor - lens_point).GetLength();
    // Written as a negated comparison so that a distance that is not a number is rejected too.
    if (!(distance >= 0.001)) return std::nullopt;
    return distance;
}

void ProjectorGenerator::ApplyTargetDistance(BaseObject* object, BaseContainer* container) const {
    if (!object || !container) return;
    if (const std::optional<Float> distance = TargetDistance(object))
        ApplyCalcInputValue(container, *distance);
}

void ProjectorGenerator::StoreAxisHold(const BaseObject* object, BaseContainer* container) const {
    if (!object || !container) return;
    // Edits a local copy that starts from the stored entries, so those not touched here survive.
    // Nothing takes effect until SetContainer writes it back.
    BaseContainer hold = container->GetContainer(kAxisHoldContainer);
    hold.SetVector(kAxisHoldPosition, held ? held_position : GetObjectGlobalMatrix(object).off);
    if (anchor_valid) hold.SetVector(kAxisHoldAnchor, anchor);
    hold.SetInt32(kAxisHoldMode, hold_mode);
    if (held) {
        hold.SetVector(kAxisHoldHeld, held_position);
    } else {
        // Removed so that no position from an earlier hold stays behind.
        hold.RemoveData(kAxisHoldHeld);
    }
    container->SetContainer(kAxisHoldContainer, hold);
}

void ProjectorGenerator::ReleaseHeldPosition(BaseObject* object) {
    if (!object || !held) return;
    // The origin moves onto the held point first, which is why the offset can then be zero: the
    // axis point is the same before and after.
    SetObjectGlobalPosition(object, held_position);
    held = false;
    hold_flag = false;
    axis_offset = Vector();
}

bool ProjectorGenerator::AxisHoldMidpoint(const BaseObject* object, const BaseContainer* container,
                                          Vector& midpoint, Vector& axis_point) const {
    if (!object || !container || !anchor_valid || container->GetBool(kProjectorFreeFromTarget)) return false;
    const Vector axis = GetObjectGlobalMatrix(object) * -GetAxisPointLocal(object);
    // Within 0.001 cm of the anchor there is no usable line between the points. Both outputs are
    // left untouched on every false return.
    if ((axis - anchor).GetSquaredLength() < 1e-6) return false;
    axis_point = axis;
    midpoint = (axis + anchor) * 0.5;
    return true;
}

Vector ProjectorGenerator::AxisPointAhead(const BaseObject* object, Float distance) const {
    // The distance counts from the axis point along local Z: an offset of z = 2 and a distance of
    // 100 give local z = 98, which is 100 past -2.
    return GetObjectGlobalMatrix(object) * Vector(-axis_offset.x, -axis_offset.y, distance - axis_offset.z);
}

void ProjectorGenerator::RestoreChildPlacement(const DragPlacement& capture) {
    BaseObject* object = capture.object;
    if (!object) return;
    const Matrix moved = object->GetMg();
    if ((moved.off - capture.global.off).GetSquaredLength() < 1e-12) return;
    // Putting this in front of a local matrix cancels the move: moved * undo equals the captured
    // matrix, so the child returns to its old world placement. Call it once per move, since a
    // second call would find the same difference and apply it again.
    const Matrix undo = Invert(moved) * capture.global;
    for (BaseObject* op = object->GetCache(); op; op = op->GetNext()) op->SetMl(undo * op->GetMl());
    for (BaseObject* child = object->GetDown(); child; child = child->GetNext()) {
        const BaseContainer* bc = child->GetDataInstance();
        // Only cameras marked with this id are put back; other children travel with the object.
        if (child->GetType() == kCameraObjectType && bc && bc->GetInt32(kProjectorObjectId) == 1) {
            child->SetMl(undo * child->GetMl());
        }
    }
}

}  // namespace cinema
