// The projector manager's rules as named engine functions, JSON in and JSON out: lit counts, group
// tri-states, the targets of the cut-all command and the column switches, and the edits of the group list.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Answers CountManager, GroupTriState, GroupTriStates, SwitchToggleTarget, ManagerCutAllTarget and the group
// list functions PruneEmptyGroups, AddGroup, RenameGroup, DeleteGroup, MoveGroup, ToggleGroupCollapsed and
// ReconcileGroups (names matched exactly). For any other name "table" is read first, so that a missing one
// raises the JSON library's error, then "manager: no L16 function " + the name. The list inputs are arrays
// (null counts as an empty one; any other kind raises "type must be array, but is " + its JSON type). A
// non-boolean flag raises "type must be boolean, but is " + its JSON type; "no null object" when the host
// makes no scratch object (the scratch objects are freed on every way out).
nlohmann::json ManagerParityFunctions(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
