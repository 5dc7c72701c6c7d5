/*
 * Translates JSON inputs into rows, group tables and name lists, hands them to the rule functions
 * in common_ketra and writes the results back as JSON. The entry point tests the function name:
 * counts and tri-states are answered in place, the two toggle targets go through scratch host
 * objects, and what is left is treated as an edit of a group table. Such a table is read whole,
 * moved through one edit and written whole, so no state outlives a call.
 */
#include "function_catalogue/manager_functions.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/object.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/json_list.h"
#include "math/manager_rules.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

using common_ketra::ManagerGroup;
using common_ketra::ManagerRow;
using common_ketra::TriState;
using nlohmann::json;

constexpr std::string_view kUnknownManagerFunction = "manager: no L16 function ";

// A JSON boolean, else the JSON library's type error ("type must be boolean, but is number").
bool StrictBool(const json& value) {
    return value.get<bool>();
}

// The flags stand in the order active, lamp, muted. Braces evaluate from left to right, so the
// first bad flag is the one reported; a triple shorter than three raises in at(), and entries
// after the third are ignored.
ManagerRow ReadTriple(const json& triple) {
    return {StrictBool(triple.at(0)), StrictBool(triple.at(1)), StrictBool(triple.at(2))};
}

std::vector<ManagerRow> ReadTriples(const json& list) {
    std::vector<ManagerRow> rows;
    for (const json& item : JsonArrayItemsOrEmpty(list)) rows.push_back(ReadTriple(item));
    return rows;
}

std::vector<ManagerGroup> ReadTable(const json& list) {
    std::vector<ManagerGroup> table;
    for (const json& pair : JsonArrayItemsOrEmpty(list)) {
        std::string name = pair.at(0).get<std::string>();
        table.push_back({std::move(name), StrictBool(pair.at(1))});
    }
    return table;
}

std::vector<std::string> ReadNames(const json& list) {
    std::vector<std::string> names;
    for (const json& item : JsonArrayItemsOrEmpty(list)) names.push_back(item.get<std::string>());
    return names;
}

// Starts from an explicit array so that an empty table is written as [] and not as null.
json WriteTable(const std::vector<ManagerGroup>& table) {
    json out = json::array();
    for (const ManagerGroup& g : table) out.push_back(json::array({g.name, g.collapsed}));
    return out;
}

// Checks the data container once here, so that callers can use GetDataInstance() without a test of
// their own.
ObjectHandle ScratchNull() {
    ObjectHandle object(BaseObject::Alloc(kNullObjectType));
    if (!object || object->GetDataInstance() == nullptr) throw std::runtime_error("no null object");
    return object;
}

// Stores each flag in a scratch object's container and reads it back, so the rule works on what
// the host holds: [true, false] makes two objects and passes on {true, false}. A flag is checked
// before its object is made.
json SwitchToggleTargetAnswer(const json& in) {
    std::vector<ObjectHandle> objects;
    for (const json& item : JsonArrayItemsOrEmpty(in.at("switch_on"))) {
        const bool on = StrictBool(item);
        objects.push_back(ScratchNull());
        objects.back()->GetDataInstance()->SetBool(kRowActive, on);
    }
    std::vector<bool> values;
    for (const ObjectHandle& o : objects) values.push_back(o->GetDataInstance()->GetBool(kRowActive, true));
    return {{"value", common_ketra::SwitchToggleTarget(values)}};
}

json CutAllTargetAnswer(const json& in) {
    std::vector<ObjectHandle> objects;
    for (const ManagerRow& row : ReadTriples(in.at("states"))) {
        objects.push_back(ScratchNull());
        BaseContainer* bc = objects.back()->GetDataInstance();
        bc->SetBool(kRowActive, row.active);
        bc->SetBool(kRowLamp, row.lamp);
        bc->SetBool(kRowMuted, row.muted);
    }
    std::vector<ManagerRow> rows;
    for (const ObjectHandle& o : objects) {
        // Goes through ReadProjectorRowState instead of reusing the input triples, so that the
        // rule gets the flags as that reader finds them in the container.
        const ProjectorRowState state = ReadProjectorRowState(o.get());
        rows.push_back({state.active, state.lamp, state.muted});
    }
    return {{"value", common_ketra::ManagerCutAllTarget(rows)}};
}

std::vector<ManagerGroup> GroupTableFunction(const std::string& function, std::vector<ManagerGroup> table,
                                             const json& in) {
    if (function == "PruneEmptyGroups") {
        return common_ketra::PruneEmptyGroups(std::move(table), ReadNames(in.at("member_groups")));
    }
    if (function == "AddGroup")
        return common_ketra::AddGroup(std::move(table), in.at("name").get<std::string>());
    if (function == "RenameGroup") {
        // Read in separate statements because the evaluation order of call arguments is
        // unspecified; with both keys missing, the error names "new".
        const std::string new_name = in.at("new").get<std::string>();
        const std::string old_name = in.at("old").get<std::string>();
        return common_ketra::RenameGroup(std::move(table), old_name, new_name);
    }
    if (function == "DeleteGroup") {
        return common_ketra::DeleteGroup(std::move(table), in.at("name").get<std::string>());
    }
    if (function == "MoveGroup") {
        // Converted ahead of the call, so a bad delta is reported before a bad name.
        const std::int32_t delta = JsonToInt32(in.at("delta"));
        return common_ketra::MoveGroup(std::move(table), in.at("name").get<std::string>(), delta);
    }
    if (function == "ToggleGroupCollapsed") {
        return common_ketra::ToggleGroupCollapsed(std::move(table), in.at("name").get<std::string>());
    }
    if (function == "ReconcileGroups") {
        return common_ketra::ReconcileGroups(std::move(table), ReadNames(in.at("member_groups")));
    }
    throw std::runtime_error(std::string(kUnknownManagerFunction) + function);
}

}  // namespace

json ManagerParityFunctions(const std::string& function, const json& input) {
    if (function == "CountManager") {
        const common_ketra::ManagerCounts counts =
            common_ketra::CountManager(ReadTriples(input.at("states")));
        return {{"live", counts.live}, {"total", counts.total}, {"all_cut", counts.all_cut}};
    }
    if (function == "GroupTriState") {
        // The count is read first but passed second: on 1 and count 3 become GroupTriState(1, 3).
        const std::int32_t count = JsonToInt32(input.at("count"));
        const std::int32_t on = JsonToInt32(input.at("on"));
        return {{"tri", common_ketra::TriStateName(common_ketra::GroupTriState(on, count))}};
    }
    if (function == "GroupTriStates") {
        const auto [active, lamp] = common_ketra::GroupTriStates(ReadTriples(input.at("members")));
        return {{"active", common_ketra::TriStateName(active)}, {"lamp", common_ketra::TriStateName(lamp)}};
    }
    if (function == "SwitchToggleTarget") return SwitchToggleTargetAnswer(input);
    if (function == "ManagerCutAllTarget") return CutAllTargetAnswer(input);
    // The functions above return before this point because their inputs need no "table"; a name
    // tested after it would require one.
    std::vector<ManagerGroup> table = ReadTable(input.at("table"));
    return {{"table", WriteTable(GroupTableFunction(function, std::move(table), input))}};
}

}  // namespace cinema
