// Lot "L16": "ProjectorEmits" on a scratch null object, the colour names through the generator side and every
// other name through the manager's functions, whose refusal an unknown name gets.
#include "function_catalogue/lot_l16.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "function_catalogue/calc_parity.h"
#include "host/object.h"
#include "lot_call.h"

namespace cinema {
namespace {

using nlohmann::json;

// Exceptions pass through to the test; refusals are read with ErrorOf.
json Call(const std::string& function, const json& input) {
    return ParityLotL16(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL16, function, input);
}

TEST(LotL16, ProjectorEmitsOnlyWhenActiveLampOnAndNotMuted) {
    struct Case {
        bool active, lamp, muted, lit;
    };
    // The first case is the lit one, and the next three each change one of its conditions. The
    // answer is active and lamp and not muted.
    for (const Case& c :
         {Case{true, true, false, true}, Case{false, true, false, false}, Case{true, false, false, false},
          Case{true, true, true, false}, Case{false, false, true, false}}) {
        EXPECT_EQ(Call("ProjectorEmits", {{"active", c.active}, {"lamp", c.lamp}, {"muted", c.muted}}),
                  (json{{"value", c.lit}}))
            << c.active << c.lamp << c.muted;
    }
}

TEST(LotL16, ProjectorEmitsRefusesWhatItCannotRead) {
    // The number 1 does not pass for true. Only part of the message is matched, so its prefix is
    // left open.
    EXPECT_NE(ErrorOf("ProjectorEmits", {{"active", true}, {"lamp", 1}, {"muted", false}})
                  .find("type must be boolean, but is number"),
              std::string::npos);
    EXPECT_NE(ErrorOf("ProjectorEmits", {{"active", true}, {"lamp", true}}).find("key 'muted' not found"),
              std::string::npos);
    // The inputs are valid here, so the one thing left to fail is the scratch null object.
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("ProjectorEmits", {{"active", true}, {"lamp", true}, {"muted", false}}),
              "no null object");
    FailNextObjectAllocations(0);
}

TEST(LotL16, NamesReachTheGeneratorSideOrTheManager) {
    // The generator side reads its own inputs: its JSON error shows the name reached it.
    for (const char* name : {"BeamColour", "SourceLights", "ScreenColour"}) {
        EXPECT_NE(ErrorOf(name, json::object()).find("not found"), std::string::npos) << name;
    }
    const json table = {{"table", json::array()}};
    for (const char* name : {"GroupTriState", "GroupTriStates"}) {
        // Holds only that the name is known. The call may succeed or fail over the empty table;
        // both pass.
        EXPECT_EQ(ErrorOf(name, table).find("manager: no L16 function"), std::string::npos) << name;
    }
    EXPECT_EQ(ErrorOf("Foo", table), "manager: no L16 function Foo");
    EXPECT_EQ(ErrorOf("projectoremits", table), "manager: no L16 function projectoremits");
}

TEST(LotL16, StandsInTheLotTableBetweenL15AndL17) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L16");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL16);
    // Reads the direct neighbours, so the lot must be neither first nor last in the table. A lot
    // inserted next to it fails this test, whereas a comparison of places would accept it.
    EXPECT_STREQ((lot - 1)->name, "L15");
    EXPECT_STREQ((lot + 1)->name, "L17");
}

}  // namespace
}  // namespace cinema
