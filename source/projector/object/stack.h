// A stacked rig on a projector object: where each unit sits on the shared image and which lens shift it
// takes, the stack origin the object's placement follows, and the refusal of stacking requests the rig
// cannot hold. Lengths in centimetres, shifts in image widths.
#pragma once

#include <vector>

#include "host/container.h"
#include "host/object.h"
#include "projector/object/resolved_projector.h"
#include "projector/object/stack_frame.h"

namespace cinema {

class ProjectorGenerator;

// One unit of a stacked rig.
struct StackUnitPlacement {
    Int32 unit_index = 0;   // along the units (7001)
    Int32 cross_index = 0;  // along the cross units (7009)
    Vector offset;          // from the rig centre: units along y, cross units along x, z 0
    Float shift_h = 0.0;    // the unit's own lens shift
    Float shift_v = 0.0;
    Float correction_h = 0.0;  // how far the fit moved the unit's shift into its zone; 0 when not moved
    Float correction_v = 0.0;

    bool operator==(const StackUnitPlacement&) const = default;
};

// Every unit of the rig in the layout's order, each with its offset, shift and zone correction. Empty
// without a container, for a frame that is not stacked or a single machine. `screen_width` is
// max(2002, 0.001); `record` the object's record only when it holds a catalogue model; `skip_fit` 60019, or
// true when the container has none.
void ListStackUnitPlacements(const BaseContainer* container, const ResolvedProjector* record,
                             const StackFrameInfo& frame, Float screen_width, bool skip_fit,
                             std::vector<StackUnitPlacement>& out);

// The origin the frame asks for: (0, (units - 1) / 2 x pitch, 0) for a multi-unit frame, else zero.
Vector StackOriginFromAnchorOnObject(const StackFrameInfo& frame);
// The origin last applied to the object: 60025 when held, else the older anchor position 7002 on the
// frame (z 0), else zero.
Vector StackLegacyAppliedOriginOnObject(const StackFrameInfo& frame, const BaseContainer* container);

// Whether every unit's image circle still holds the picture (the frame at its minimum cross gap).
bool RigHoldsThePictureOnObject(const BaseContainer* container, const ResolvedProjector* record);
// The count of 7001 (or 7009 for that id) lowered until the rig holds the picture.
Int32 RefusedStackCountOnObject(const BaseContainer* container, const ResolvedProjector* record, Int32 id);

// After 7001, 7007 or 7009 was set on an object whose stacking is on: a rig that cannot hold the picture
// switches stacking off again (7007) or takes the count that holds, and the reason is posted as a deferred
// message. `record` counts only when it is a catalogue record.
void CheckStackRequest(ProjectorGenerator* generator, BaseObject* object, Int32 id,
                       const ResolvedProjector* record);

// The deferred message of a refused stacking request under the title.
String StackRefusalMessage(const char* title);

// Holds the counts 7001 and 7009 to what a rig may hold (common_ketra::HoldStackCounts, with the datasheet
// maximum of the catalogue model when no frame decides): at load, after every parameter change and before
// every build. `kept` is the count just set (7009 keeps the cross units and lowers the rows). Answers
// whether a count changed.
bool HoldStackCountsOnObject(BaseContainer* container, const ResolvedProjector* record, Int32 kept = 0);
// Why the counts were held, for a deferred message.
String StackCountsHeldMessage(const BaseContainer& container, const ResolvedProjector* record);

}  // namespace cinema
