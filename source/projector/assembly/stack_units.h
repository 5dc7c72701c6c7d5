// The steps both hierarchy builds share: the build values, one null per stack unit with clones of the parts,
// the gates with their light, and the clean-up of an inactive projector.
#pragma once

#include <vector>

#include "host/object.h"
#include "projector/assembly/gate_box.h"
#include "projector/record/resolved_projector.h"
#include "projector/record/stack.h"
#include "projector/record/stack_frame.h"

namespace cinema {

struct BuildValues {
    double aspect = 1.0;  // picture height / width
    double throwRatio = 1.0;
    bool showSlide = true;
    StackFrameInfo stackFrame;
    bool skipFit = true;
    std::vector<StackUnitPlacement> placements;
    bool stacked = false;
};

struct StackUnitRecord {
    BaseObject* unit = nullptr;
    StackUnitPlacement placement;
};

// The values of a build: the picture size of the resolved record when given, else of the parameters.
BuildValues ReadBuildValues(const BaseContainer& container, const ResolvedProjector* record);

// One null per placement at the end under the root, each holding clones of the parts that exist (body,
// lens, chassis, accessories, in that order). Clones of the body and lens go to `bodyLensCopies`, the others
// to `partCopies`; `units` is emptied first.
void BuildStackUnits(BaseObject* root, BaseObject* body, BaseObject* lens,
                     const std::vector<StackUnitPlacement>& placements,
                     std::vector<BaseObject*>& bodyLensCopies, std::vector<BaseObject*>& partCopies,
                     std::vector<StackUnitRecord>& units, BaseObject* chassis, BaseObject* accessories);

// Removes and frees the part, leaving the pointer empty.
void FreePart(BaseObject*& part);
// Frees every copy, then the body and the lens; the lists are emptied and the pointers cleared, so nothing
// is freed twice.
void RemoveInactiveParts(BaseObject*& body, BaseObject*& lens, std::vector<BaseObject*>& bodyLensCopies,
                         std::vector<BaseObject*>& partCopies);

// One whole-image gate under the root with the object's shifts, or one per stack unit with its own shift.
void RunGateStep(BaseObject* root, const BaseContainer& container, const BuildValues& values,
                 const std::vector<StackUnitRecord>& units, const GateBuild& gate);

}  // namespace cinema
