// The pure rules of the projector manager and the per-projector display state: who gives light, solo and
// mute, header counts, toggle targets and group tri-states, the scene's named groups, and the beam, screen
// swatch and body colours. List operations take their input by value and return a new list.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "math/colour_ramps.h"

namespace common_ketra {

struct ManagerRow {
    bool active = false;  // switched on
    bool lamp = false;    // lamp on
    bool muted = false;   // muted because another projector is soloed
};

struct ManagerCounts {
    int32_t live = 0;
    int32_t total = 0;
    bool all_cut = true;
};

enum class TriState : int32_t { None = 0, Mixed = 1, All = 2 };
const char* TriStateName(TriState state);

// One named group of the manager; the empty name means "in no group". Names compare byte for byte.
struct ManagerGroup {
    std::string name;
    bool collapsed = false;

    bool operator==(const ManagerGroup&) const = default;
};

bool ProjectorEmits(bool active, bool lamp, bool muted);
bool SourceLights(bool deform_mode, bool cone_evaluated, bool emits);

// With any projector soloed, every other one is muted; otherwise none is.
std::vector<bool> ReconcileSolo(const std::vector<bool>& solo);

ManagerCounts CountManager(const std::vector<ManagerRow>& rows);

// The value the cut-all command gives every unlocked projector's switch: off while anything gives light.
bool ManagerCutAllTarget(const std::vector<ManagerRow>& rows);

// True when at least one switch of the column is off.
bool SwitchToggleTarget(const std::vector<bool>& values);

TriState GroupTriState(int32_t on, int32_t count);

// (active column, lamp column); a switched-off row's lamp does not count.
std::pair<TriState, TriState> GroupTriStates(const std::vector<ManagerRow>& rows);

// `wanted` (or "Group" when empty), else the first free "<base>.<i>" for i = 1 to 999, else the base.
std::string UniqueGroupName(const std::vector<std::string>& taken, const std::string& wanted);

// The table's named groups, then each new non-empty member group name, collapsed false.
std::vector<ManagerGroup> ReconcileGroups(std::vector<ManagerGroup> table,
                                          const std::vector<std::string>& member_groups);
// The groups that some projector names.
std::vector<ManagerGroup> PruneEmptyGroups(std::vector<ManagerGroup> table,
                                           const std::vector<std::string>& member_groups);
std::vector<ManagerGroup> AddGroup(std::vector<ManagerGroup> table, const std::string& name);
std::vector<ManagerGroup> RenameGroup(std::vector<ManagerGroup> table, const std::string& old_name,
                                      const std::string& new_name);
std::vector<ManagerGroup> DeleteGroup(std::vector<ManagerGroup> table, const std::string& name);
// Swaps the first group of that name with the one `delta` places away, when that place exists.
std::vector<ManagerGroup> MoveGroup(std::vector<ManagerGroup> table, const std::string& name, int32_t delta);
std::vector<ManagerGroup> ToggleGroupCollapsed(std::vector<ManagerGroup> table, const std::string& name);

// Colour mode 2 is the flat colour (source "Color"); anything else a slide.
RgbColour BeamColour(bool show_slide, bool has_image, int32_t colour_mode, const RgbColour& flat,
                     const RgbColour& body);
RgbColour ScreenColour(int32_t colour_mode, const RgbColour& flat, const RgbColour& body);

// Channels clamped to 0..1, then scaled so that the brightest is at least 0.5 (black becomes grey 0.5).
RgbColour LiftColourToHalfBrightness(const RgbColour& colour);

}  // namespace common_ketra
