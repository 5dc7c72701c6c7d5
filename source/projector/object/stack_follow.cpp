/*
 * Moves a projector object when the origin its stacked rig asks for changes, and recomputes the
 * lens shift for that move. KeepStackOrigin compares the wanted origin with the one last applied;
 * MoveProjectorBy then carries the tracking points along and records the new position as the
 * code's own move. CheckStackRequest works apart from these, on the container, when a stacking
 * parameter is set.
 */
#include "projector/object/stack_follow.h"

#include <algorithm>

#include "host/string.h"
#include "math/rig_shift_solvers.h"
#include "projector/object/projector_generator.h"
#include "projector/object/settle.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack.h"
#include "projector/record/stack_frame.h"

namespace cinema {

namespace {

constexpr Float kSameOriginSquared = 1e-10;
constexpr Float kNoMoveSquared = 1e-12;

}  // namespace

bool ProjectorGenerator::KeepStackOrigin(BaseObject* object) {
    if (!object || !hold_state_known) return false;
    BaseContainer* container = object->GetDataInstance();
    if (!container) return false;
    const ResolvedProjector* record = CatalogueRecord(GetCachedModelRecord(container));
    const StackFrameInfo frame = ResolveStackFrame(container, record);
    const Vector target = StackOriginFromAnchorOnObject(frame);
    const bool stored = container->Contains(kStackAppliedOrigin);
    const Vector delta = target - StackLegacyAppliedOriginOnObject(frame, container);
    // Squared length, so origins within 1e-5 cm count as equal. The origin is still written once
    // when absent, which ends the reliance on the older anchor position.
    if (delta.GetSquaredLength() < kSameOriginSquared) {
        if (!stored) container->SetVector(kStackAppliedOrigin, target);
        return false;
    }
    const BaseObject* root = object->GetCache();
    // Without a built cache the rig's axes are unknown; nothing is stored, so a later call finds
    // the same delta and can apply it.
    if (!root) return false;
    const Matrix rig = object->GetMg() * root->GetMl();
    // Normalised axes keep the move in centimetres on a scaled object: a target of (0, 20, 0) over
    // an applied zero moves it 20 cm along the rig's y.
    const Vector x_axis = rig.v1.GetNormalized();
    const Vector y_axis = rig.v2.GetNormalized();

    const common_ketra::Point2D shift = common_ketra::ShiftAfterRigMove(
        container->GetFloat(kProjectorShiftH), container->GetFloat(kProjectorShiftV), {delta.x, delta.y},
        std::max(container->GetFloat(kProjectorScreenWidth), 0.001));
    container->SetFloat(kProjectorShiftH, shift.x);
    container->SetFloat(kProjectorShiftV, shift.y);
    container->SetVector(kStackAppliedOrigin, target);
    MoveProjectorBy(object, x_axis * delta.x + y_axis * delta.y);
    object->SetDirty(DirtyFlags::Data);
    return true;
}

void ProjectorGenerator::MoveProjectorBy(BaseObject* object, const Vector& offset) {
    if (!object || offset.GetSquaredLength() < kNoMoveSquared) return;
    const Matrix parent = object->GetUpMg();
    const Vector world = parent * object->GetRelPos() + offset;
    object->SetRelPos(Invert(parent) * world);
    if (held) held_position += offset;
    if (anchor_valid) anchor += offset;
    if (build_hold_frame.lens_point_known) build_hold_frame.lens_world_point += offset;
    // FollowMove compares against this position, so storing the new one keeps the move from being
    // taken for the user's and added to the anchor again.
    last_position = world;
    last_position_valid = true;
    moved_by_build = true;
    StoreAxisHold(object, object->GetDataInstance());
}

void CheckStackRequest(ProjectorGenerator* generator, BaseObject* object, Int32 id,
                       const ResolvedProjector* record) {
    (void)generator;
    if (id != kStackUnits && id != kStackEnabled && id != kStackUnitsCross) return;
    BaseContainer* container = object ? object->GetDataInstance() : nullptr;
    if (!container || !container->GetBool(kStackEnabled)) return;
    const ResolvedProjector* r = CatalogueRecord(record);
    if (RigHoldsThePictureOnObject(container, r)) return;
    const char* title = "Cannot add a projector to the stack";
    if (id == kStackEnabled) {
        container->SetBool(kStackEnabled, false);
        title = "This projector cannot be stacked as asked";
    } else {
        const Int32 count = RefusedStackCountOnObject(container, r, id);
        // The count is only ever lowered here, never raised.
        if (count < container->GetInt32(id)) container->SetInt32(id, count);
    }
    object->SetDirty(DirtyFlags::Description);
    PostDeferredMessage(StackRefusalMessage(title));
}

}  // namespace cinema
