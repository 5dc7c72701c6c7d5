// A stacked rig on a projector object: where each unit sits on the shared image and which lens shift it
// takes, the stack origin the object's placement follows, and whether the rig can hold the picture (the
// object follows the origin and refuses requests the rig cannot hold in projector/object/stack_follow.h).
// Lengths in centimetres, shifts in image widths.
#pragma once

#include <vector>

#include "host/container.h"
#include "host/object.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/stack_frame.h"

namespace cinema {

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

// The deferred message of a refused stacking request under the title.
String StackRefusalMessage(const char* title);

// The record when it holds a catalogue model, else null.
const ResolvedProjector* CatalogueRecord(const ResolvedProjector* record);

// Holds the counts 7001 and 7009 to what a rig may hold (common_ketra::HoldStackCounts, with the datasheet
// maximum of the catalogue model when no frame decides): at load, after every parameter change and before
// every build. `kept` is the count just set (7009 keeps the cross units and lowers the rows). Answers
// whether a count changed.
bool HoldStackCountsOnObject(BaseContainer* container, const ResolvedProjector* record, Int32 kept = 0);
// Why the counts were held, for a deferred message.
String StackCountsHeldMessage(const BaseContainer& container, const ResolvedProjector* record);

}  // namespace cinema
