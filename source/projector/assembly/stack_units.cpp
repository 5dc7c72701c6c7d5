/*
 * Turns a parameter container and an optional resolved record into build values, places one null
 * per stacked unit with clones of the parts, and hangs the gates on the root or on those nulls.
 * ReadBuildValues comes first: its placements feed BuildStackUnits, and its stacked flag and throw
 * ratio choose the gate plan. BuildStackUnits must precede RunGateStep, because per-unit gates go
 * under the nulls it recorded in `units`.
 */
#include "projector/assembly/stack_units.h"

#include <algorithm>
#include <string>

#include "math/stack_grid.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr Int32 kUnitNullDisplay = 1000;
constexpr Int32 kUnitNullDisplayNone = 14;

// Unit index first, then cross index: unit 1 at cross position 0 gives "1.0", hence names such as
// "Stack Body 1.0".
std::string UnitSuffix(const StackUnitPlacement& p) {
    return std::to_string(p.unit_index) + "." + std::to_string(p.cross_index);
}

// Zero and negative sizes become 1, which keeps the aspect division in ReadBuildValues away from a
// zero divisor.
Int32 AtLeastOne(Int32 pixels) {
    return pixels < 2 ? 1 : pixels;
}

}  // namespace

BuildValues ReadBuildValues(const BaseContainer& container, const ResolvedProjector* record) {
    BuildValues values;
    const Int32 width = AtLeastOne(record ? record->matrix_h : container.GetInt32(kCustomMatrixWidth));
    const Int32 height = AtLeastOne(record ? record->matrix_v : container.GetInt32(kCustomMatrixHeight));
    // Converted before dividing, since integer division would turn 1080 / 1920 into 0 instead of
    // 0.5625.
    values.aspect = static_cast<double>(height) / static_cast<double>(width);
    const double throwRatio = container.GetFloat(kProjectorThrowRatio);
    values.throwRatio = throwRatio > 0.0 ? throwRatio : 1.0;
    values.showSlide = container.GetBool(kProjectorShowSlide, true);
    values.stackFrame = ResolveStackFrame(&container, record);
    // An absent entry has to be told apart from a stored false: absent means skip the fit,
    // otherwise the stored value counts.
    values.skipFit =
        container.GetDataPointer(kProjectorRigFits) ? container.GetBool(kProjectorRigFits) : true;
    // Needs the stack frame and `skipFit` set above. The screen width is floored at 0.001, so zero
    // or negative widths are not passed on.
    ListStackUnitPlacements(&container, record, values.stackFrame,
                            std::max(container.GetFloat(kProjectorScreenWidth), 0.001), values.skipFit,
                            values.placements);
    values.stacked = values.stackFrame.IsMultiUnit();
    return values;
}

void BuildStackUnits(BaseObject* root, BaseObject* body, BaseObject* lens,
                     const std::vector<StackUnitPlacement>& placements,
                     std::vector<BaseObject*>& bodyLensCopies, std::vector<BaseObject*>& partCopies,
                     std::vector<StackUnitRecord>& units, BaseObject* chassis, BaseObject* accessories) {
    units.clear();
    if (!root) return;
    struct Part {
        BaseObject* source;
        const char* prefix;
        bool bodyOrLens;
    };
    const Part parts[] = {{body, "Stack Body ", true},
                          {lens, "Stack Lens ", true},
                          {chassis, "Stack Chassis ", false},
                          {accessories, "Stack Accessories ", false}};
    // A null that cannot be allocated is skipped, so `units` may be shorter than `placements`; use
    // the placement stored in each record rather than matching by index.
    for (const StackUnitPlacement& placement : placements) {
        BaseObject* unit = BaseObject::Alloc(kNullObjectType);
        if (!unit) continue;
        const std::string suffix = UnitSuffix(placement);
        unit->SetName(String("Stack Unit " + suffix));
        BaseContainer* data = unit->GetDataInstance();
        data->SetInt32(kUnitNullDisplay, kUnitNullDisplayNone);
        data->SetInt32(kStackUnitRow, placement.unit_index);
        data->SetInt32(kStackUnitColumn, placement.cross_index);
        unit->SetRelPos(placement.offset);
        unit->InsertUnderLast(root);
        for (const Part& part : parts) {
            if (!part.source) continue;
            BaseObject* copy = part.source->GetClone();
            if (!copy) continue;
            copy->SetName(String(part.prefix + suffix));
            // The clone keeps the part's own offset while the unit null carries the stack offset,
            // so the two add up.
            copy->SetRelPos(part.source->GetRelPos());
            copy->InsertUnderLast(unit);
            (part.bodyOrLens ? bodyLensCopies : partCopies).push_back(copy);
        }
        // Recorded even when no part was cloned, so the unit can still receive its gate.
        units.push_back({unit, placement});
    }
}

void FreePart(BaseObject*& part) {
    if (part) BaseObject::Free(part);
    part = nullptr;
}

// Frees the clones and the two source parts only; the unit nulls stay where they are.
void RemoveInactiveParts(BaseObject*& body, BaseObject*& lens, std::vector<BaseObject*>& bodyLensCopies,
                         std::vector<BaseObject*>& partCopies) {
    for (std::vector<BaseObject*>* list : {&bodyLensCopies, &partCopies}) {
        for (BaseObject*& copy : *list) FreePart(copy);
        list->clear();
    }
    FreePart(body);
    FreePart(lens);
}

void RunGateStep(BaseObject* root, const BaseContainer& container, const BuildValues& values,
                 const std::vector<StackUnitRecord>& units, const GateBuild& gate) {
    // The per-unit setting counts as on when the container has no entry for it.
    const common_ketra::ProjectionGates plan = common_ketra::ProjectionGatePlan(
        values.stacked, values.throwRatio, container.GetBool(kStackGatePerUnit, true));
    if (plan.whole_image) {
        AddGateAndLight(gate, root, container.GetFloat(kProjectorShiftH),
                        container.GetFloat(kProjectorShiftV));
    }
    if (plan.per_unit) {
        for (const StackUnitRecord& unit : units) {
            AddGateAndLight(gate, unit.unit, unit.placement.shift_h, unit.placement.shift_v);
        }
    }
}

}  // namespace cinema
