/*
 * Flattens the parallel lists of projectors and states into one list in display order, where a
 * row's index is its place on screen. Each group is handled in two passes: the first sums up its
 * members' flags for the header, the second adds their rows unless the group is collapsed.
 * Projectors with an empty group name follow at the end. Membership is decided by comparing names,
 * and nothing is kept between calls, so a change shows once the list is built again.
 */
#include "ui/manager/manager_rows.h"

#include "projector/object/names.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// " – " (an en dash between blanks) and the name, unless the object's name already holds it.
void AppendDetail(std::string& detail, const std::string& object_name, const std::string& part) {
    // The test is a case-sensitive substring search: a model "K2" is left out for an object named
    // "K2 left". Skipping an empty part avoids a dash with nothing after it.
    if (part.empty() || object_name.find(part) != std::string::npos) return;
    detail += " \xE2\x80\x93 ";
    detail += part;
}

common_ketra::ManagerRow Flags(const ProjectorRowState& s) {
    return {s.active, s.lamp, s.muted};
}

}  // namespace

Int32 GroupRowState(common_ketra::TriState state) {
    switch (state) {
        case common_ketra::TriState::All:
            return kGroupStateAll;
        case common_ketra::TriState::Mixed:
            return kGroupStateSome;
        default:
            return kGroupStateNone;
    }
}

ManagerRow MakeProjectorRow(BaseObject* projector, const ProjectorRowState& state, bool looked_through) {
    ManagerRow row;
    row.kind = kManagerProjectorRow;
    row.object = projector;
    // A null projector gets 0, the value that the rename code reads as "not a projector".
    row.objectId = projector ? projector->GetGUID() : 0;
    row.active = state.active;
    row.lamp = state.lamp;
    row.slide = state.slide;
    row.lock = state.lock;
    row.solo = state.solo;
    row.mutedBySolo = state.muted;
    row.flatColour = state.flat_colour;
    row.groupName = state.group;
    row.screenWidth = state.screen_width;
    row.banking = state.value_2013;
    row.bankingDisabled = state.flag_2014;
    if (projector) {
        // Without a container the row keeps the white of its initialiser, the same colour as the
        // fallback here.
        if (const BaseContainer* bc = projector->GetDataInstance()) {
            row.casingColour = bc->GetVector(kProjectorCasingColour, Vector(1.0, 1.0, 1.0));
        }
        row.name = projector->GetName().Utf8();
        const ProjectorNamePair names = GetDatabaseProjectorNames(projector);
        AppendDetail(row.detail, row.name, names.model);
        AppendDetail(row.detail, row.name, names.lens);
        row.selected = projector->GetBit(BIT_ACTIVE);
    }
    row.lookedThrough = looked_through;
    return row;
}

std::vector<ManagerRow> BuildManagerRows(const std::vector<BaseObject*>& projectors,
                                         const std::vector<ProjectorRowState>& states,
                                         const std::vector<common_ketra::ManagerGroup>& groups,
                                         const BaseObject* looked_through) {
    std::vector<ManagerRow> rows;
    const std::size_t n = std::min(projectors.size(), states.size());
    auto projector_row = [&](std::size_t i) {
        // The null test keeps an empty slot from matching when looked_through is null as well.
        return MakeProjectorRow(projectors[i], states[i],
                                projectors[i] != nullptr && projectors[i] == looked_through);
    };
    for (const common_ketra::ManagerGroup& group : groups) {
        ManagerRow header;
        header.kind = kManagerGroupRow;
        header.name = group.name;
        header.collapsed = group.collapsed;
        std::vector<common_ketra::ManagerRow> flags;
        // Members are gathered before the collapse test, so a folded header still has its count
        // and states.
        for (std::size_t i = 0; i < n; ++i) {
            if (states[i].group == group.name) flags.push_back(Flags(states[i]));
        }
        header.memberCount = static_cast<Int32>(flags.size());
        const auto [active, lamp] = common_ketra::GroupTriStates(flags);
        header.activeState = GroupRowState(active);
        header.lampState = GroupRowState(lamp);
        rows.push_back(std::move(header));
        if (group.collapsed) continue;
        const std::size_t first = rows.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (states[i].group != group.name) continue;
            ManagerRow row = projector_row(i);
            row.inGroup = true;
            rows.push_back(std::move(row));
        }
        // If no member was added, the last row is the header itself, which must not be marked.
        if (rows.size() > first) rows.back().lastInGroup = true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (states[i].group.empty()) rows.push_back(projector_row(i));
    }
    return rows;
}

}  // namespace cinema
