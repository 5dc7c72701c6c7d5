/*
 * Ties the stack solvers to a projector's stored parameters. Container values and the model record
 * become a frame, a grid and a shift zone, which the solvers use to place the units, test whether
 * the rig holds the picture, or limit the counts. KeepStackOrigin compares the origin the anchor
 * asks for with the one last applied, and moves the projector and its lens shift by the
 * difference. CheckStackRequest and HoldStackCountsOnObject correct settings already written to
 * the container. The applied origin stored there links one call to the next.
 */
#include "projector/object/stack.h"

#include <algorithm>

#include "math/rig_shift_solvers.h"
#include "math/stack_grid.h"
#include "projector/object/projector_generator.h"
#include "projector/object/projector_params.h"
#include "projector/object/settle.h"

namespace cinema {

namespace {

// Squared lengths: origins closer than 1e-5 count as the same, and a move shorter than 1e-6 is
// skipped.
constexpr Float kSameOriginSquared = 1e-10;
constexpr Float kNoMoveSquared = 1e-12;

// A missing or zero width becomes 0.001, so the solvers always get a positive one.
Float ScreenWidthOf(const BaseContainer& container) {
    return std::max(container.GetFloat(kProjectorScreenWidth), 0.001);
}

common_ketra::Point2D InPlane(const Vector& v) {
    return {v.x, v.y};
}

// The rig as the hold test sees it: the frame at its minimum cross gap, the applied origin and the zone.
struct RigHoldQuestion {
    common_ketra::StackGrid grid;
    common_ketra::Point2D origin;
    common_ketra::ImageCirclePolygon zone;
    Float screen_width = 0.001;
    Float shift_h = 0.0;
    Float shift_v = 0.0;
};

RigHoldQuestion AskRigHold(const BaseContainer* container, const ResolvedProjector* record) {
    StackFrameInfo frame = ResolveStackFrame(container, record);
    // Must be set before Grid() is taken, so the test judges the tightest spacing across and not
    // the current one.
    frame.cross_pitch = frame.cross_pitch_min;
    RigHoldQuestion q;
    q.grid = frame.Grid();
    q.origin = InPlane(StackLegacyAppliedOriginOnObject(frame, container));
    q.zone = GetShiftZonePolygon(container, record);
    // Without a container the shifts stay 0 and the width stays at its 0.001 minimum.
    if (container) {
        q.screen_width = ScreenWidthOf(*container);
        q.shift_h = container->GetFloat(kProjectorShiftH);
        q.shift_v = container->GetFloat(kProjectorShiftV);
    }
    return q;
}

// A record that did not come from the database is treated as no record at all.
const ResolvedProjector* CatalogueRecord(const ResolvedProjector* record) {
    return record && record->from_database ? record : nullptr;
}

}  // namespace

void ListStackUnitPlacements(const BaseContainer* container, const ResolvedProjector* record,
                             const StackFrameInfo& frame, Float screen_width, bool skip_fit,
                             std::vector<StackUnitPlacement>& out) {
    // Cleared before any early return, so the caller never keeps placements from an earlier call.
    // An empty result also stands for a single unit or a stack that is off.
    out.clear();
    if (!container || !frame.stacked) return;
    const common_ketra::StackGrid grid = frame.Grid();
    if (!grid.IsMultiUnit()) return;
    const common_ketra::ImageCirclePolygon zone = GetShiftZonePolygon(container, record);
    const std::vector<common_ketra::StackPlacement> layout =
        common_ketra::SolveStackLayout(grid, screen_width, container->GetFloat(kProjectorShiftH),
                                       container->GetFloat(kProjectorShiftV), zone, skip_fit);
    out.reserve(layout.size());
    for (const common_ketra::StackPlacement& p : layout) {
        StackUnitPlacement unit;
        unit.unit_index = p.row;
        unit.cross_index = p.col;
        unit.offset = Vector(p.x, p.y, 0.0);
        unit.shift_h = p.shift_h;
        unit.shift_v = p.shift_v;
        unit.correction_h = p.resid_h;
        unit.correction_v = p.resid_v;
        out.push_back(unit);
    }
}

Vector StackOriginFromAnchorOnObject(const StackFrameInfo& frame) {
    const common_ketra::Point2D origin = common_ketra::StackOriginFromAnchor(frame.Grid());
    return {origin.x, origin.y, 0.0};
}

// Looks in three places in order: the stored origin, the one worked out from the older anchor
// setting, then zero. With zero, KeepStackOrigin sees the full target as the distance still to
// move.
Vector StackLegacyAppliedOriginOnObject(const StackFrameInfo& frame, const BaseContainer* container) {
    if (!container) return {};
    if (container->Contains(kStackAppliedOrigin)) return container->GetVector(kStackAppliedOrigin);
    if (!container->Contains(kStackLegacyAnchor)) return {};
    const common_ketra::Point2D origin =
        common_ketra::StackLegacyAppliedOrigin(frame.Grid(), container->GetInt32(kStackLegacyAnchor));
    return {origin.x, origin.y, 0.0};
}

// Returns true only when the projector was moved. Storing a first origin that already matches
// returns false.
bool ProjectorGenerator::KeepStackOrigin(BaseObject* object) {
    if (!object || !hold_state_known) return false;
    BaseContainer* container = object->GetDataInstance();
    if (!container) return false;
    const ResolvedProjector* record = CatalogueRecord(GetCachedModelRecord(container));
    const StackFrameInfo frame = ResolveStackFrame(container, record);
    const Vector target = StackOriginFromAnchorOnObject(frame);
    const bool stored = container->Contains(kStackAppliedOrigin);
    // For example, a target of (0.5, 0) with (0.2, 0) applied leaves (0.3, 0) to move, measured
    // along the rig's own axes.
    const Vector delta = target - StackLegacyAppliedOriginOnObject(frame, container);
    if (delta.GetSquaredLength() < kSameOriginSquared) {
        if (!stored) container->SetVector(kStackAppliedOrigin, target);
        return false;
    }
    const BaseObject* root = object->GetCache();
    // The rig's axes come from the built cache. Without one nothing has been written yet, so a
    // later call still finds the same difference.
    if (!root) return false;
    const Matrix rig = object->GetMg() * root->GetMl();
    // Normalised so that a scaled object does not stretch the offset.
    const Vector x_axis = rig.v1.GetNormalized();
    const Vector y_axis = rig.v2.GetNormalized();

    const common_ketra::Point2D shift = common_ketra::ShiftAfterRigMove(
        container->GetFloat(kProjectorShiftH), container->GetFloat(kProjectorShiftV), InPlane(delta),
        ScreenWidthOf(*container));
    // Shift, applied origin and position change together. If the origin were not stored, the next
    // call would find the same difference and move the projector again.
    container->SetFloat(kProjectorShiftH, shift.x);
    container->SetFloat(kProjectorShiftV, shift.y);
    container->SetVector(kStackAppliedOrigin, target);
    MoveProjectorBy(object, x_axis * delta.x + y_axis * delta.y);
    object->SetDirty(DirtyFlags::Data);
    return true;
}

// Takes the offset in world space and converts the new position back to the parent's space, so it
// also works under a rotated or scaled parent.
void ProjectorGenerator::MoveProjectorBy(BaseObject* object, const Vector& offset) {
    if (!object || offset.GetSquaredLength() < kNoMoveSquared) return;
    const Matrix parent = object->GetUpMg();
    const Vector world = parent * object->GetRelPos() + offset;
    object->SetRelPos(Invert(parent) * world);
    // The remembered world positions move by the same offset, so they keep their place relative to
    // the projector. StoreAxisHold comes last so that it runs with the moved values.
    if (held) held_position += offset;
    if (anchor_valid) anchor += offset;
    if (build_hold_frame.lens_point_known) build_hold_frame.lens_world_point += offset;
    last_position = world;
    last_position_valid = true;
    moved_by_build = true;
    StoreAxisHold(object, object->GetDataInstance());
}

// Asks about the counts as they now stand in the container, so a new value has to be written
// before the call.
bool RigHoldsThePictureOnObject(const BaseContainer* container, const ResolvedProjector* record) {
    const RigHoldQuestion q = AskRigHold(container, record);
    return common_ketra::RigHoldsThePicture(q.grid, q.screen_width, q.shift_h, q.shift_v, q.origin, q.zone);
}

Int32 RefusedStackCountOnObject(const BaseContainer* container, const ResolvedProjector* record, Int32 id) {
    const RigHoldQuestion q = AskRigHold(container, record);
    // Any id other than the cross count is taken as the count of units piled up.
    return common_ketra::RefusedStackCount(q.grid, id == kStackUnitsCross, q.screen_width, q.shift_h,
                                           q.shift_v, q.origin, q.zone);
}

String StackRefusalMessage(const char* title) {
    return String(title) + ": its lens shift cannot reach the image from where it would stand.\n\n" +
           "The projectors already in place and the image are left untouched. " +
           "Use a wider image, a lens with more shift, or fewer machines.";
}

void CheckStackRequest(ProjectorGenerator* generator, BaseObject* object, Int32 id,
                       const ResolvedProjector* record) {
    (void)generator;
    if (id != kStackUnits && id != kStackEnabled && id != kStackUnitsCross) return;
    BaseContainer* container = object ? object->GetDataInstance() : nullptr;
    // Counts changed while stacking is off are not tested here; switching it on brings them to the
    // test.
    if (!container || !container->GetBool(kStackEnabled)) return;
    const ResolvedProjector* r = CatalogueRecord(record);
    if (RigHoldsThePictureOnObject(container, r)) return;
    const char* title = "Cannot add a projector to the stack";
    // A refused switch-on is undone completely, while a refused count is only reduced.
    if (id == kStackEnabled) {
        container->SetBool(kStackEnabled, false);
        title = "This projector cannot be stacked as asked";
    } else {
        const Int32 count = RefusedStackCountOnObject(container, r, id);
        // Only ever lowers the count: a request for 4 with 2 returned becomes 2, while a returned
        // 4 or more changes nothing.
        if (count < container->GetInt32(id)) container->SetInt32(id, count);
    }
    // The parameters were changed behind the user's edit, so the description is marked dirty, and
    // the message is deferred instead of opened here.
    object->SetDirty(DirtyFlags::Description);
    PostDeferredMessage(StackRefusalMessage(title));
}

namespace {

Int32 DatasheetStackMax(const BaseContainer& container, const ResolvedProjector* record) {
    return ResolveStackFrame(&container, CatalogueRecord(record)).model_max;
}

}  // namespace

// The id in kept tells the solver which direction is the cross one to favour. Returns true only
// when a count was changed, and writes nothing otherwise.
bool HoldStackCountsOnObject(BaseContainer* container, const ResolvedProjector* record, Int32 kept) {
    if (!container) return false;
    const common_ketra::StackCounts asked{container->GetInt32(kStackUnits),
                                          container->GetInt32(kStackUnitsCross)};
    const common_ketra::StackCounts held =
        common_ketra::HoldStackCounts(asked, DatasheetStackMax(*container, record), kept == kStackUnitsCross);
    if (held == asked) return false;
    container->SetInt32(kStackUnits, held.units);
    container->SetInt32(kStackUnitsCross, held.units_cross);
    return true;
}

// Reads the counts from the container, so it has to be called after they have been held.
String StackCountsHeldMessage(const BaseContainer& container, const ResolvedProjector* record) {
    std::string text = "The stack was held to " + std::to_string(container.GetInt32(kStackUnits)) +
                       " piled up x " + std::to_string(container.GetInt32(kStackUnitsCross)) +
                       " side by side: a rig holds at most " +
                       std::to_string(common_ketra::kMaxStackMachines) + " machines, " +
                       std::to_string(common_ketra::kMaxStackCount) + " in either direction";
    // The datasheet clause is added only for a limit of at least 1; a lower value gives no limit
    // to quote.
    if (const Int32 datasheet = DatasheetStackMax(container, record); datasheet >= 1)
        text += ", and the datasheet piles up at most " + std::to_string(datasheet) + " without a frame";
    return String(text + ".");
}

}  // namespace cinema
