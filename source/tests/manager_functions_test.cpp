/*
 * Checks the L16 parity functions in two ways: by replaying recorded cases through the parity
 * runner, and by calling ManagerParityFunctions directly under failing conditions. The replay
 * reads its cases from the source tree, writes a report into a directory of the running test, then
 * reads that report back and judges it case by case. The fixture resets the parity runner before
 * and after each test, since its state outlives a single run.
 */
#include "function_catalogue/manager_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/lot_l16.h"
#include "halyx_build_paths.h"
#include "host/object.h"

namespace cinema {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr ParityLot kLots[] = {{"L16", ParityLotL16}};

class ManagerFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(HALYX_TEST_OUTPUT_DIR) / "manager_functions" / info->name();
        // A report left by an earlier run is removed first, so the replay cannot pass on old
        // results.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ResetParityRunner();
    }
    void TearDown() override {
        // Clears a pending allocation refusal, which would otherwise reach the next test.
        FailNextObjectAllocations(0);
        ResetParityRunner();
    }
    fs::path dir_;
};

// The recorded cases: every value case passes; the refusals fail with the error they name.
TEST_F(ManagerFunctionsTest, RecordedCasesReplay) {
    const fs::path cases = fs::path(HALYX_SOURCE_DIR) / "source" / "tests" / "manager_l16_cases.json";
    const ParityRunResult run =
        RunParityRequest({"L16", cases.string(), (dir_ / "report.json").string()}, kLots);
    ASSERT_TRUE(run.placed) << run.write_error;
    std::ifstream in(dir_ / "report.json");
    const json report = json::parse(in);
    const std::map<std::string, std::string> refusals = {
        {"a number for a collapsed flag", "type must be boolean, but is number"},
        {"a number in a state triple", "type must be boolean, but is number"},
        {"an unknown name with a table", "manager: no L16 function Foo"},
        {"an unknown name without a table", "key 'table' not found"},
    };
    // The loop below would pass on an empty list, so the count is fixed first: 4 refusals and 28
    // value cases.
    ASSERT_EQ(report["cases"].size(), 32u);
    for (const json& c : report["cases"]) {
        const std::string name = c["name"].get<std::string>();
        const auto refusal = refusals.find(name);
        if (refusal == refusals.end()) {
            EXPECT_TRUE(c["ok"].get<bool>()) << name << ": " << c.dump();
        } else {
            EXPECT_FALSE(c["ok"].get<bool>()) << name;
            ASSERT_TRUE(c.contains("error")) << name;
            EXPECT_NE(c["error"].get<std::string>().find(refusal->second), std::string::npos)
                << name << ": " << c["error"];
        }
    }
    // The loop does not notice a refusal name that never appears in the report; this total does.
    EXPECT_EQ(run.report["failed"], 4);
}

TEST_F(ManagerFunctionsTest, RefusedScratchObjectRaisesAndLeavesNothing) {
    for (const char* function : {"SwitchToggleTarget", "ManagerCutAllTarget"}) {
        // One input serves both functions: "switch_on" for the toggle, "states" for cut all.
        const json input = {{"switch_on", {true, false}},
                            {"states", {{true, true, false}, {true, false, false}}}};
        FailNextObjectAllocations(1);
        try {
            ManagerParityFunctions(function, input);
            ADD_FAILURE() << function << " answered";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no null object") << function;
        }
        // A refusal not used up by this function must not hit the next one.
        FailNextObjectAllocations(0);
    }
    // A type error after the first scratch object was made still frees it (the leak checker watches).
    EXPECT_THROW(ManagerParityFunctions("SwitchToggleTarget", {{"switch_on", {true, 1}}}), json::type_error);
    // The first triple is valid and the second holds numbers, so the error comes midway through
    // the list.
    EXPECT_THROW(
        ManagerParityFunctions("ManagerCutAllTarget", {{"states", {{true, true, false}, {1, 1, 1}}}}),
        json::type_error);
}

}  // namespace
}  // namespace cinema
