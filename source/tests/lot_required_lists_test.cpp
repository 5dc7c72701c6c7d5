// List inputs of the lots that must be arrays: a single value, null or an object in their place is refused
// with the JSON library's type error, not read as a list of one, none or the object's values. The manager's
// lists take null as an empty array.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "function_catalogue/lot_l11.h"
#include "function_catalogue/lot_l16.h"
#include "function_catalogue/lot_l8.h"
#include "host/plugins.h"
#include "json/json_list.h"
#include "lot_call.h"
#include "projector/record/row_state.h"

namespace cinema {
namespace {

using nlohmann::json;

struct ListInput {
    ParityLotFunction lot;
    const char* function;
    const char* input;  // the case's other inputs
    const char* key;    // the list input
    json scalar;        // a single value that one item of the list could be
    json item;          // a valid item, given as an object's member value
    bool null_is_empty;
};

const ListInput kListInputs[] = {
    {ParityLotL8, "ReconcileSolo", "{}", "solo", true, true, false},
    {ParityLotL8, "UniqueGroupName", R"({"wanted": "Stage"})", "taken", "Stage", "Stage", false},
    {ParityLotL8, "BuildBrandCatalogue", "{}", "items", 3, {{"ref", 3}, {"name", "A"}}, false},
    {ParityLotL11, "BeamFadeGradient", "{}", "t", 0.5, 0.5, false},
    {ParityLotL16, "CountManager", "{}", "states", true, {true, true, false}, true},
    {ParityLotL16, "GroupTriStates", "{}", "members", true, {true, true, false}, true},
    {ParityLotL16, "ManagerCutAllTarget", "{}", "states", true, {true, true, false}, true},
    {ParityLotL16, "SwitchToggleTarget", "{}", "switch_on", false, false, true},
    {ParityLotL16, "AddGroup", R"({"name": "B"})", "table", "A", {"A", false}, true},
    {ParityLotL16, "PruneEmptyGroups", R"({"table": [["A", false]]})", "member_groups", "A", "A", true},
    {ParityLotL16, "ReconcileGroups", R"({"table": [["A", false]]})", "member_groups", "B", "B", true},
};

json With(const ListInput& row, json value) {
    json input = json::parse(row.input);
    input[row.key] = std::move(value);
    return input;
}

class RequiredLists : public ::testing::Test {
protected:
    // The group table of a scratch document needs the projector scene hook.
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(
            RegisterSceneHookPlugin(kProjectorSceneHookId, "Projector Interaction", 0, nullptr, 3000, 0));
    }
    void TearDown() override { PluginRegistry::Instance().Clear(); }
};

TEST_F(RequiredLists, OtherKindsRaiseTheTypeError) {
    for (const ListInput& row : kListInputs) {
        const std::string label = std::string(row.function) + " " + row.key;
        ASSERT_EQ(LotErrorOf(row.lot, row.function, With(row, json::array({row.item}))), "(no error)")
            << label;
        EXPECT_EQ(LotErrorOf(row.lot, row.function, With(row, row.scalar)),
                  std::string("[json.exception.type_error.302] type must be array, but is ") +
                      row.scalar.type_name())
            << label;
        EXPECT_EQ(LotErrorOf(row.lot, row.function, With(row, {{"a", row.item}})),
                  "[json.exception.type_error.302] type must be array, but is object")
            << label;
        if (row.null_is_empty) {
            EXPECT_EQ(row.lot(row.function, With(row, nullptr)),
                      row.lot(row.function, With(row, json::array())))
                << label;
        } else {
            EXPECT_EQ(LotErrorOf(row.lot, row.function, With(row, nullptr)),
                      "[json.exception.type_error.302] type must be array, but is null")
                << label;
        }
    }
}

TEST(JsonArrayItems, OnlyAnArrayGivesItsElements) {
    const json array = {1, "two", nullptr};
    EXPECT_EQ(&JsonArrayItems(array), &array.get_ref<const json::array_t&>());
    EXPECT_TRUE(JsonArrayItemsOrEmpty(nullptr).empty());
    for (const json& other : {json(1), json("a"), json(true), json(nullptr), json::object()}) {
        try {
            (void)JsonArrayItems(other);
            ADD_FAILURE() << other.dump();
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 302) << other.dump();
        }
    }
    EXPECT_THROW((void)JsonArrayItemsOrEmpty(json::object()), json::type_error);
}

}  // namespace
}  // namespace cinema
