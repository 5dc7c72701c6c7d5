// The stack frame of a projector object (its stacking parameters and resolved catalogue data run through the
// stack resolution, in centimetres, with the name of the frame used) and the outline inside which its lens
// may be shifted. Pure reads of the container and the record.
#pragma once

#include <string>

#include "host/container.h"
#include "host/object.h"
#include "math/image_circle.h"
#include "math/stack_grid.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

struct StackFrameInfo {
    bool stacked = false;
    Int32 units = 1;              // rows along the pitch
    Int32 units_cross = 1;        // columns along the cross pitch
    Float pitch = 0.0;            // cm
    Float cross_pitch = 0.0;      // cm, the extra gap included
    Float cross_pitch_min = 0.0;  // cm, without the extra gap
    Int32 pitch_source = common_ketra::kPitchBodyHeight;
    Int32 model_max = 0;  // the datasheet maximum when the datasheet decides, else 0
    bool has_frame = false;
    bool frame_is_custom = false;
    std::string frame_name;  // "Custom frame", the catalogue frame's label, or empty
    Int32 frame_max_table = -1;
    Int32 frame_max_ceiling = -1;
    Float lumens_factor = 1.0;  // units in the rig

    // The rig as the library's grid, its pitches times `scale` (0.01 gives metres).
    common_ketra::StackGrid Grid(double scale = 1.0) const {
        return {static_cast<std::uint8_t>(stacked ? 1 : 0), units, units_cross, pitch * scale,
                cross_pitch * scale};
    }

    // Stacking is on and the rig has two machines or more (StackGrid::UnitCount).
    bool IsMultiUnit() const { return Grid().IsMultiUnit(); }

    bool operator==(const StackFrameInfo&) const = default;
};

// The stack of the object: the custom body and frame for a custom projector (the record is then ignored), the
// record's datasheet, frame and body for a catalogue one; the counts as the container holds them (an object
// holds its own with HoldStackCountsOnObject). The initial values without a container.
StackFrameInfo ResolveStackFrame(const BaseContainer* container, const ResolvedProjector* record);

// The catalogue record an object's rig is resolved with: for a catalogue projector (5000 = 0) its cached
// record when that is from the catalogue, else `filled` when that is; none otherwise.
const ResolvedProjector* RigRecordOfObject(const BaseObject* object, const BaseContainer* container,
                                           const ResolvedProjector& filled);

// A custom projector's lens-shift outline from its shift travel 5206-5209 and matrix 5001, 5002; otherwise
// the record's image circle (at least three points, aspect at least 1e-6 or else 1), or an empty outline.
common_ketra::ImageCirclePolygon GetShiftZonePolygon(const BaseContainer* container,
                                                     const ResolvedProjector* record);

}  // namespace cinema
