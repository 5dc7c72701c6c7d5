/*
 * Derives a rig's unit placements, its origin, whether it holds the picture and its permitted
 * machine counts from a projector's container and record. The grid arithmetic is left to
 * common_ketra; the functions here gather its input and copy its answers back. The hold test and
 * the lowered count share one question, built by AskRigHold, so both judge the same rig. Holding
 * the counts is the one step that writes to the container, and the message about it reads the
 * counts back, so it has to follow.
 */
#include "projector/record/stack.h"

#include <algorithm>
#include <string>

#include "math/rig_shift_solvers.h"
#include "math/stack_grid.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

Float ScreenWidthOf(const BaseContainer& container) {
    // A stored width of 0 or below becomes 0.001, so the solvers always receive a positive width.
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

// Without a container the question keeps its defaults: width 0.001, no shift, origin zero.
RigHoldQuestion AskRigHold(const BaseContainer* container, const ResolvedProjector* record) {
    StackFrameInfo frame = ResolveStackFrame(container, record);
    // Has to precede Grid(), which copies cross_pitch: the rig is judged with its columns as close
    // as they can stand, without the extra gap.
    frame.cross_pitch = frame.cross_pitch_min;
    RigHoldQuestion q;
    q.grid = frame.Grid();
    // The origin last applied to the object, not the one the present frame asks for, since that is
    // where the rig stands now.
    q.origin = InPlane(StackLegacyAppliedOriginOnObject(frame, container));
    q.zone = GetShiftZonePolygon(container, record);
    if (container) {
        q.screen_width = ScreenWidthOf(*container);
        q.shift_h = container->GetFloat(kProjectorShiftH);
        q.shift_v = container->GetFloat(kProjectorShiftV);
    }
    return q;
}

}  // namespace

void ListStackUnitPlacements(const BaseContainer* container, const ResolvedProjector* record,
                             const StackFrameInfo& frame, Float screen_width, bool skip_fit,
                             std::vector<StackUnitPlacement>& out) {
    // Cleared before the tests, so an early return leaves an empty list and no units of an earlier
    // call.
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
        // Rows run along y and columns along x, hence row to unit_index and col to cross_index.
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

Vector StackLegacyAppliedOriginOnObject(const StackFrameInfo& frame, const BaseContainer* container) {
    if (!container) return {};
    // Tested by presence, not by value, because a zero vector is a valid applied origin and must
    // still win over the older anchor.
    if (container->Contains(kStackAppliedOrigin)) return container->GetVector(kStackAppliedOrigin);
    if (!container->Contains(kStackLegacyAnchor)) return {};
    // The anchor is only a position on the frame, so its origin depends on the pitches of the
    // frame passed in.
    const common_ketra::Point2D origin =
        common_ketra::StackLegacyAppliedOrigin(frame.Grid(), container->GetInt32(kStackLegacyAnchor));
    return {origin.x, origin.y, 0.0};
}

bool RigHoldsThePictureOnObject(const BaseContainer* container, const ResolvedProjector* record) {
    const RigHoldQuestion q = AskRigHold(container, record);
    return common_ketra::RigHoldsThePicture(q.grid, q.screen_width, q.shift_h, q.shift_v, q.origin, q.zone);
}

Int32 RefusedStackCountOnObject(const BaseContainer* container, const ResolvedProjector* record, Int32 id) {
    const RigHoldQuestion q = AskRigHold(container, record);
    // Only the id of the cross units selects the columns; every other id lowers the rows.
    return common_ketra::RefusedStackCount(q.grid, id == kStackUnitsCross, q.screen_width, q.shift_h,
                                           q.shift_v, q.origin, q.zone);
}

String StackRefusalMessage(const char* title) {
    return String(title) + ": its lens shift cannot reach the image from where it would stand.\n\n" +
           "The projectors already in place and the image are left untouched. " +
           "Use a wider image, a lens with more shift, or fewer machines.";
}

const ResolvedProjector* CatalogueRecord(const ResolvedProjector* record) {
    return record && record->from_database ? record : nullptr;
}

namespace {

Int32 DatasheetStackMax(const BaseContainer& container, const ResolvedProjector* record) {
    // A record that is not from the catalogue is dropped first, so its figures cannot limit the
    // stack. The result is 0 when the datasheet does not decide.
    return ResolveStackFrame(&container, CatalogueRecord(record)).model_max;
}

}  // namespace

bool HoldStackCountsOnObject(BaseContainer* container, const ResolvedProjector* record, Int32 kept) {
    if (!container) return false;
    const common_ketra::StackCounts asked{container->GetInt32(kStackUnits),
                                          container->GetInt32(kStackUnitsCross)};
    // With `kept` at its default of 0 the comparison is false, so the cross units get no
    // preference.
    const common_ketra::StackCounts held =
        common_ketra::HoldStackCounts(asked, DatasheetStackMax(*container, record), kept == kStackUnitsCross);
    // Nothing is written when the counts already fit, so a false answer means an untouched
    // container.
    if (held == asked) return false;
    // Both counts are written together, since keeping one may have lowered the other.
    container->SetInt32(kStackUnits, held.units);
    container->SetInt32(kStackUnitsCross, held.units_cross);
    return true;
}

String StackCountsHeldMessage(const BaseContainer& container, const ResolvedProjector* record) {
    // Expects the counts already held: with 2 and 3 stored it reads "2 piled up x 3 side by side".
    std::string text = "The stack was held to " + std::to_string(container.GetInt32(kStackUnits)) +
                       " piled up x " + std::to_string(container.GetInt32(kStackUnitsCross)) +
                       " side by side: a rig holds at most " +
                       std::to_string(common_ketra::kMaxStackMachines) + " machines, " +
                       std::to_string(common_ketra::kMaxStackCount) + " in either direction";
    // A maximum of 0 means no datasheet limit applied, so the clause is left out; 3 adds "at most
    // 3 without a frame".
    if (const Int32 datasheet = DatasheetStackMax(container, record); datasheet >= 1)
        text += ", and the datasheet piles up at most " + std::to_string(datasheet) + " without a frame";
    return String(text + ".");
}

}  // namespace cinema
