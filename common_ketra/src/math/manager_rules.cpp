/*
 * Works out the projector manager's light, mute, group and colour values from the arguments alone,
 * with no state kept between calls. One predicate, ProjectorEmits, decides whether a row gives
 * light, and both the header count and the cut-all target go through it, so the two agree. The
 * muted flag it reads has to be up to date, so after a solo change ReconcileSolo comes before any
 * count. Group operations edit their own copy of the table and return it, so a change takes effect
 * when the caller stores the result.
 */
#include "math/manager_rules.h"

#include <algorithm>

namespace common_ketra {

const char* TriStateName(TriState state) {
    switch (state) {
        case TriState::All:
            return "All";
        case TriState::Mixed:
            return "Mixed";
        default:
            return "None";
    }
}

bool ProjectorEmits(bool active, bool lamp, bool muted) {
    return active && lamp && !muted;
}

bool SourceLights(bool deform_mode, bool cone_evaluated, bool emits) {
    return deform_mode && cone_evaluated && emits;
}

// Several projectors can be soloed together and then all stay audible to the eye: {true, false,
// true} gives muted flags {false, true, false}. The result has the same length and order as the
// input, also when that is empty.
std::vector<bool> ReconcileSolo(const std::vector<bool>& solo) {
    const bool any = std::find(solo.begin(), solo.end(), true) != solo.end();
    std::vector<bool> muted(solo.size(), false);
    if (any) {
        for (size_t i = 0; i < solo.size(); ++i) muted[i] = !solo[i];
    }
    return muted;
}

ManagerCounts CountManager(const std::vector<ManagerRow>& rows) {
    ManagerCounts c;
    c.total = static_cast<int32_t>(rows.size());
    for (const ManagerRow& r : rows) c.live += ProjectorEmits(r.active, r.lamp, r.muted) ? 1 : 0;
    // An empty manager counts as all cut, because live stays 0.
    c.all_cut = c.live == 0;
    return c;
}

// A row that is switched on but muted or without lamp gives no light, so if the list holds nothing
// else the target is true. An empty list gives true as well.
bool ManagerCutAllTarget(const std::vector<ManagerRow>& rows) {
    return std::none_of(rows.begin(), rows.end(),
                        [](const ManagerRow& r) { return ProjectorEmits(r.active, r.lamp, r.muted); });
}

// A mixed column is first brought to all on: {true, false} gives true, and {true, true} then gives
// false. An empty column gives false.
bool SwitchToggleTarget(const std::vector<bool>& values) {
    return std::find(values.begin(), values.end(), false) != values.end();
}

TriState GroupTriState(int32_t on, int32_t count) {
    // Without the count test an empty group would pass as 0 == 0 and report All instead of None.
    if (on == count && count > 0) return TriState::All;
    if (on > 0) return TriState::Mixed;
    return TriState::None;
}

std::pair<TriState, TriState> GroupTriStates(const std::vector<ManagerRow>& rows) {
    const auto n = static_cast<int32_t>(rows.size());
    int32_t active = 0, lamp = 0;
    for (const ManagerRow& r : rows) {
        active += r.active ? 1 : 0;
        // The lamp total is compared with the full row count, not with the active rows. Of two lit
        // lamps with one row switched off, one counts, and the lamp column shows Mixed.
        lamp += r.active && r.lamp ? 1 : 0;
    }
    return {GroupTriState(active, n), GroupTriState(lamp, n)};
}

std::string UniqueGroupName(const std::vector<std::string>& taken, const std::string& wanted) {
    const std::string base = wanted.empty() ? std::string("Group") : wanted;
    const auto is_taken = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), name) != taken.end();
    };
    if (!is_taken(base)) return base;
    // With "Group" and "Group.1" taken, an empty wish gives "Group.2".
    for (int i = 1; i <= 999; ++i) {
        std::string candidate = base + "." + std::to_string(i);
        if (!is_taken(candidate)) return candidate;
    }
    return base;
}

namespace {

bool HasGroup(const std::vector<ManagerGroup>& groups, const std::string& name) {
    return std::any_of(groups.begin(), groups.end(), [&](const ManagerGroup& g) { return g.name == name; });
}

}  // namespace

std::vector<ManagerGroup> ReconcileGroups(std::vector<ManagerGroup> table,
                                          const std::vector<std::string>& member_groups) {
    std::vector<ManagerGroup> result;
    for (ManagerGroup& g : table) {
        if (!g.name.empty()) result.push_back(std::move(g));
    }
    for (const std::string& name : member_groups) {
        // HasGroup searches result, which grows in this loop, so a name shared by several members
        // is added once. The table cannot be searched here, as its named entries have been moved
        // from.
        if (!name.empty() && !HasGroup(result, name)) result.push_back({name, false});
    }
    return result;
}

std::vector<ManagerGroup> PruneEmptyGroups(std::vector<ManagerGroup> table,
                                           const std::vector<std::string>& member_groups) {
    std::erase_if(table, [&](const ManagerGroup& g) {
        return std::find(member_groups.begin(), member_groups.end(), g.name) == member_groups.end();
    });
    return table;
}

std::vector<ManagerGroup> AddGroup(std::vector<ManagerGroup> table, const std::string& name) {
    if (!name.empty() && !HasGroup(table, name)) table.push_back({name, false});
    return table;
}

// Changes the table alone. Members that still carry the old name would make ReconcileGroups append
// it again, so their names have to change along with it; the same holds for DeleteGroup.
std::vector<ManagerGroup> RenameGroup(std::vector<ManagerGroup> table, const std::string& old_name,
                                      const std::string& new_name) {
    for (ManagerGroup& g : table) {
        if (g.name == old_name) g.name = new_name;
    }
    return table;
}

std::vector<ManagerGroup> DeleteGroup(std::vector<ManagerGroup> table, const std::string& name) {
    std::erase_if(table, [&](const ManagerGroup& g) { return g.name == name; });
    return table;
}

std::vector<ManagerGroup> MoveGroup(std::vector<ManagerGroup> table, const std::string& name, int32_t delta) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const ManagerGroup& g) { return g.name == name; });
    if (it == table.end()) return table;
    const int64_t i = it - table.begin();
    // Computed in 64 bits so that a large delta cannot overflow. In a table of three, moving index
    // 2 by 1 gives 3, which is out of range and leaves the order as it was.
    const int64_t t = i + static_cast<int64_t>(delta);
    if (t < 0 || t >= static_cast<int64_t>(table.size())) return table;
    // Entries in between keep their places: moving A by 2 in A, B, C gives C, B, A.
    std::swap(table[static_cast<size_t>(i)], table[static_cast<size_t>(t)]);
    return table;
}

std::vector<ManagerGroup> ToggleGroupCollapsed(std::vector<ManagerGroup> table, const std::string& name) {
    for (ManagerGroup& g : table) {
        if (g.name == name) g.collapsed = !g.collapsed;
    }
    return table;
}

RgbColour BeamColour(bool show_slide, bool has_image, int32_t colour_mode, const RgbColour& flat,
                     const RgbColour& body) {
    // White leaves an image's own colours untinted. In mode 2 the flat colour wins even when an
    // image is present, as long as the slide is shown.
    if (!show_slide || (colour_mode != 2 && has_image)) return {1.0, 1.0, 1.0};
    return colour_mode == 2 ? flat : body;
}

RgbColour ScreenColour(int32_t colour_mode, const RgbColour& flat, const RgbColour& body) {
    return colour_mode == 2 ? flat : body;
}

RgbColour LiftColourToHalfBrightness(const RgbColour& colour) {
    // The comparisons are arranged so that NaN fails the first one and becomes 0.
    const auto clamp01 = [](double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; };
    RgbColour c{clamp01(colour.r), clamp01(colour.g), clamp01(colour.b)};
    const double m = std::max({c.r, c.g, c.b});
    if (m >= 0.5) return c;
    if (m <= 0.0) return {0.5, 0.5, 0.5};
    // One factor for the three channels keeps their proportions: {0.1, 0.2, 0} has m = 0.2 and k =
    // 2.5, giving {0.25, 0.5, 0}. Black was handled above because it would divide by zero.
    const double k = 0.5 / m;
    return {c.r * k, c.g * k, c.b * k};
}

}  // namespace common_ketra
