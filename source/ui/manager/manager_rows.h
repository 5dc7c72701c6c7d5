// The lines of the projector manager's list: a header per group and a row per projector, built from the
// scene's projectors, their row states and the group list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/object.h"
#include "host/types.h"
#include "math/manager_rules.h"
#include "projector/record/row_state.h"

namespace cinema {

inline constexpr std::uint8_t kManagerProjectorRow = 0;
inline constexpr std::uint8_t kManagerGroupRow = 1;

// The states of a group header's A and L columns.
inline constexpr Int32 kGroupStateNone = 0;
inline constexpr Int32 kGroupStateAll = 1;
inline constexpr Int32 kGroupStateSome = 2;

struct ManagerRow {
    std::uint8_t kind = kManagerProjectorRow;
    bool inGroup = false;
    bool lastInGroup = false;
    std::string name;
    std::string detail;
    Int32 memberCount = 0;
    bool collapsed = false;
    Int32 activeState = kGroupStateNone;
    Int32 lampState = kGroupStateNone;
    BaseObject* object = nullptr;
    UInt64 objectId = 0;  // the object's identity (GetGUID): a freed object is never taken for a new one
    bool active = true;
    bool lamp = true;
    bool slide = true;
    bool lock = false;
    bool solo = false;
    bool mutedBySolo = false;
    Vector flatColour = kDefaultFlatColour;
    std::string groupName;
    Float screenWidth = 0.0;
    Float banking = 0.0;
    bool bankingDisabled = false;
    Vector casingColour{1.0, 1.0, 1.0};
    bool selected = false;
    bool lookedThrough = false;
};

// A group's tri-state as the list shows it: all 1, some 2, none 0.
Int32 GroupRowState(common_ketra::TriState state);

// The row of one projector; `looked_through` marks the projector the active view looks through.
ManagerRow MakeProjectorRow(BaseObject* projector, const ProjectorRowState& state, bool looked_through);

// The list: each group's header, then (unless collapsed) its projectors in order; then the projectors in no
// group. `states` holds one row state per projector, in the same order.
std::vector<ManagerRow> BuildManagerRows(const std::vector<BaseObject*>& projectors,
                                         const std::vector<ProjectorRowState>& states,
                                         const std::vector<common_ketra::ManagerGroup>& groups,
                                         const BaseObject* looked_through);

}  // namespace cinema
