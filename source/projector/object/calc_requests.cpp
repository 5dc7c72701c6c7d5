/*
 * Turns values typed into the calculation block into projector parameters and keeps the stack unit
 * offsets that limit lens-shift edits. The calculation mode picks which typed value counts:
 * illuminance and pixel size are floored and stored directly, a distance goes to its own routine,
 * and a width is applied with the current distance from lens to anchor. The shift clamp reads the
 * offsets as RefreshStackUnitOffsets last left them, so these must be refreshed when the stack or
 * the screen width changes.
 */
#include "projector/object/calc_requests.h"

#include <algorithm>
#include <cmath>

#include "math/calc_input_rules.h"
#include "math/rig_shift_solvers.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/width_functions.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

constexpr double kUnitsPerMetre = 100.0;
constexpr Float kSameWidth = 1e-6;
constexpr Int32 kFloorPixelSize = 2;
constexpr Int32 kFloorIlluminance = 3;

enum CalcBlockValue : int {
    kRequestedWidth = 4,
    kRequestedPixelSize = 5,
    kRequestedIlluminance = 6,
};

// Writes the floored request when it differs from the stored value (a NaN on either side differs).
bool WriteFlooredRequest(BaseContainer& container, Int32 id, Int32 floor_kind, Float requested) {
    const Float value = common_ketra::FloorCalcBlockInput(floor_kind, requested, kUnitsPerMetre);
    // The floored value is compared, not the typed one, so a request below the floor reports no
    // change when the floor is already stored.
    if (value == container.GetFloat(id)) return false;
    container.SetFloat(id, value);
    return true;
}

}  // namespace

// Answers whether the request was taken up; a null container or a value equal to the stored one
// gives false.
bool ProjectorGenerator::ApplyCalcBlockRequest(BaseContainer* container, const CalcBlockData& value,
                                               BaseObject* object) {
    if (!container) return false;
    switch (container->GetInt32(kProjectorCalcMode)) {
        case 4:
            return WriteFlooredRequest(*container, kProjectorIlluminance, kFloorIlluminance,
                                       value.values[kRequestedIlluminance]);
        case 3:
            return WriteFlooredRequest(*container, kProjectorPixelSize, kFloorPixelSize,
                                       value.values[kRequestedPixelSize]);
        case 2:
            return ApplyCalcBlockDistance(object, container, value);
        default: {
            // A negative (or unreadable) request goes on as 0.
            const Float requested = value.values[kRequestedWidth] > 0.0 ? value.values[kRequestedWidth] : 0.0;
            const Float stored_request = container->GetFloat(kProjectorWidthRequest);
            // The width last asked for is preferred to the resulting screen width. With no stored
            // request and a screen width of 300, typing 300 changes nothing.
            const Float stored =
                stored_request > 0.001 ? stored_request : container->GetFloat(kProjectorScreenWidth);
            if (std::abs(requested - stored) <= kSameWidth) return false;
            return ApplyRequestedScreenWidth(container, requested, object);
        }
    }
}

bool ProjectorGenerator::ApplyRequestedScreenWidth(BaseContainer* container, Float requested,
                                                   const BaseObject* object) {
    if (!container) return false;
    const ResolvedProjector* record = GetCachedModelRecord(container);
    Float distance = 0.0;
    // The distance stays 0 unless there is an anchor and a lens position to measure from. The held
    // position serves without an object; otherwise the lens is the object's axis point in world
    // coordinates.
    if (anchor_valid && (held || object)) {
        const Vector lens = held ? held_position : GetObjectGlobalMatrix(object) * -axis_offset;
        distance = (anchor - lens).GetLength();
    }
    return ApplyScreenWidthInputOnObject(*container, record, requested, distance);
}

void ProjectorGenerator::RefreshStackUnitOffsets(const BaseContainer* container) {
    // Cleared first, so a null container leaves no offsets of an earlier stack behind.
    shift_zone_probes.clear();
    if (!container) return;
    // Only a valid record from the catalogue describes the stack frame; otherwise the container
    // alone decides.
    const ResolvedProjector* record =
        model_record_valid && model_record.from_database ? &model_record : nullptr;
    const StackFrameInfo frame = ResolveStackFrame(container, record);
    frame.Grid().UnitOffsets(std::max(container->GetFloat(kProjectorScreenWidth), 0.001), shift_zone_probes);
}

common_ketra::Point2D ClampShiftAxisFollowOnObject(const ProjectorGenerator& generator, bool edit_is_h,
                                                   double current_h, double current_v, double target) {
    const common_ketra::ImageCirclePolygon zone = generator.ShiftZonePolygon();
    return common_ketra::ClampShiftAxisFollow(edit_is_h, current_h, current_v, target, zone,
                                              generator.shift_zone_probes, true);
}

}  // namespace cinema
