// Lot "L13": the calculation block's requests through the gadget functions and every other name through the
// generator side: throw distances, the locked lens's cover count, the reselection ratio, the quad-pixel
// pixel size and the custom throw-ratio range; the optics case scope ends with every call.
#include "function_catalogue/lot_l13.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/generator_lot_l13.h"
#include "lot_call.h"
#include "optics_case_json.h"
#include "preferences.h"
#include "projector_object_fixture.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/recalculate_optics.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return ParityLotL13(function, input);
}

// Tests compare the whole text of a refusal, so a changed wording fails them just as a missing
// error does.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL13, function, input);
}

// Ends inside the open quote: a test appends the key and "' not found", as in kMissing + "tr' not
// found".
const std::string kMissing = "[json.exception.out_of_range.403] key '";
// Ends before the type name, so a test appends "number" or "string" for the value it passed.
const std::string kNotBoolean = "[json.exception.type_error.302] type must be boolean, but is ";

// A catalogue projector whose lens 104 (1.2 to 2.0) is locked.
json LockedContext(bool lens_loss) {
    // update() overwrites keys the base context already has and adds the rest. The 4 and 104 of
    // the relation row come back as id_projector, selected_lens_id and built_lens_id, so change
    // them together.
    json context = testing::CustomCaseContext();
    context.update({{"relations", json::array({testing::RelationRowJson(4, 104, 1.2, 2.0)})},
                    {"id_projector", 4},
                    {"db_mode", true},
                    {"has_db_data", true},
                    {"selected_lens_id", 104},
                    {"built_lens_id", 104},
                    {"lens_locked", true},
                    {"lens_loss_preference", lens_loss}});
    return context;
}

// The lengths agree with each other: width 3.0 times throw ratio 1.5 gives the 4.5 of l_m. Only
// the scene distance varies between tests.
json CaseInputs(double scene_distance) {
    return {{"mode", "SW"},         {"sw_m", 3.0},
            {"sw_request_m", 3.0},  {"l_m", 4.5},
            {"pixel_mm", 1.5},      {"lux", 200},
            {"throw_ratio", 1.5},   {"scene_dist_m", scene_distance},
            {"target_drag", false}, {"previous_lens_count", -1}};
}

// FindParityLot returns pointers into one table, so comparing the addresses compares the positions
// of the lots.
TEST(LotL13Table, StandsBetweenL12AndL14) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L13");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL13);
    EXPECT_LT(FindParityLot(lots, "L12"), lot);
    EXPECT_LT(lot, FindParityLot(lots, "L14"));
}

TEST(LotL13, RoutesToTheGadgetsOrTheGeneratorSide) {
    // The expected values come from calling GadgetCalcBlock with the same name and input. The test
    // therefore pins the routing and leaves the numbers to the gadgets' own function.
    const json request = {{"mode", "SW"}, {"sw_m", 2},    {"l_m", 3},         {"pixel_mm", 1},
                          {"lux", 400},   {"sw_in_m", 4}, {"pixel_in_mm", 0}, {"lux_in", 0}};
    json gadget;
    EXPECT_EQ(Call("HonourRequest", request), GadgetCalcBlock(gadget, "HonourRequest", request));
    EXPECT_EQ(Call("FloorThrowRatioInput", {{"tr", 0.0}}),
              GadgetCalcBlock(gadget, "FloorThrowRatioInput", {{"tr", 0.0}}));
    EXPECT_EQ(Call("FloorCalcBlockInput", {{"mode", "L"}, {"value", -1}}),
              GadgetCalcBlock(gadget, "FloorCalcBlockInput", {{"mode", "L"}, {"value", -1}}));

    // Never the gadgets' own refusal.
    for (const char* name : {"honourRequest", "HonourRequests", "Floor", "InfoSheet", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("generator: no L13 function ") + name);
    }
    // The name is right here, so the refusal is about the mode. The input holds nothing else, so
    // the mode is judged before a missing sw_m or lux could be reported.
    EXPECT_EQ(ErrorOf("HonourRequest", {{"mode", "sw"}}), "unknown mode: sw");
}

class LotL13Projector : public testing::ProjectorObjectTest {};

// Compares three routes to one result: the function called directly, the lot, and the generator
// side by itself.
TEST_F(LotL13Projector, RecalculateOpticsReachesTheGeneratorSide) {
    const json optics = {{"context", LockedContext(false)}, {"inputs", CaseInputs(0.0)}};
    json direct;
    RecalculateOptics(direct, optics);
    EXPECT_EQ(Call("RecalculateOptics", optics), direct);
    EXPECT_EQ(direct, GeneratorLotL13("RecalculateOptics", optics));
}

TEST(LotL13, ScreenAndNominalThrowDistances) {
    // With nothing measured the distance is ratio times width, 1.5 * 2 = 3.0. The next case
    // measures the same 3, and the third tells the two sources apart: 0.9 * 5 would be 4.5, but
    // the measured 3 is returned.
    EXPECT_DOUBLE_EQ(
        Call("ScreenDistance", {{"floor_m", 0.00001}, {"tr", 1.5}, {"sw_m", 2}, {"measured_m", 0}}), 3.0);
    EXPECT_DOUBLE_EQ(
        Call("ScreenDistance", {{"floor_m", 0.00001}, {"tr", 1.5}, {"sw_m", 2}, {"measured_m", 3}}), 3.0);
    EXPECT_DOUBLE_EQ(
        Call("ScreenDistance", {{"floor_m", 0.00001}, {"tr", 0.9}, {"sw_m", 5}, {"measured_m", 3}}), 3.0);
    // The one floor accepted in this test is 0.00001 m, which is 0.001 cm. Passing 0.001, the
    // centimetre figure, as metres is refused like the other values.
    for (const double floor : {0.001, 0.0, 0.0001}) {
        EXPECT_EQ(
            ErrorOf("ScreenDistance", {{"floor_m", floor}, {"tr", 1.5}, {"sw_m", 2}, {"measured_m", 0}}),
            "C4D measures against 0.001 cm only");
    }
    // The floor is checked before the other keys are read.
    EXPECT_EQ(ErrorOf("ScreenDistance", {{"floor_m", 0.00001}}), kMissing + "tr' not found");

    EXPECT_DOUBLE_EQ(Call("NominalThrowDistance", {{"tr", 1.5}, {"sw_m", 2}}), 3.0);
    // A zero width is raised to 0.00001 and, in the next line, a zero ratio to 0.001, so the
    // product stays above zero.
    EXPECT_DOUBLE_EQ(Call("NominalThrowDistance", {{"tr", 1.5}, {"sw_m", 0}}), 1.5 * 0.00001);
    EXPECT_DOUBLE_EQ(Call("NominalThrowDistance", {{"tr", 0}, {"sw_m", 0}}), 0.001 * 0.00001);
}

TEST(LotL13, LockedLensCoverCount) {
    const auto count = [](const json& context, double tr) {
        return Call("LockedLensCoverCount",
                    {{"context", context}, {"mode", "SW"}, {"sw_m", 3}, {"l_m", 4.5}, {"tr", tr}});
    };
    // Ratio 1.5 lies within the locked lens's 1.2 to 2.0 and counts 1; 2.5 lies outside and counts
    // 0.
    EXPECT_EQ(count(LockedContext(false), 1.5), 1);
    EXPECT_EQ(count(LockedContext(false), 2.5), 0);
    json unlocked = LockedContext(false);
    unlocked["lens_locked"] = false;
    // Without a lock the answer is -1, which keeps "no locked lens to count" apart from "the
    // locked lens does not cover".
    EXPECT_EQ(count(unlocked, 1.5), -1);
    EXPECT_EQ(count(testing::CustomCaseContext(), 1.5), -1);

    // The number 1 is not taken as true. The input has no mode or widths either, so the context is
    // read before them.
    json number_flag = LockedContext(false);
    number_flag["lens_loss_preference"] = 1;
    EXPECT_EQ(ErrorOf("LockedLensCoverCount", {{"context", number_flag}}), kNotBoolean + "number");
}

TEST(LotL13, ACaseRaisingInsideTheScopeLeavesTheThreadAsItWas) {
    const bool before = ProjectorPreferences::LensLossPreference();
    // Both values are tried because one of them must differ from the thread's own preference; with
    // just the equal one, a value left behind would go unnoticed.
    for (const bool loss : {true, false}) {
        // The mode fails first, then the missing sw_m. Both errors arise after the context was
        // accepted, so the scope has to restore the state while an exception passes through.
        EXPECT_EQ(ErrorOf("LockedLensCoverCount", {{"context", LockedContext(loss)}, {"mode", "Width"}}),
                  "unknown mode: Width");
        EXPECT_EQ(ErrorOf("LockedLensCoverCount", {{"context", LockedContext(loss)}, {"mode", "SW"}}),
                  kMissing + "sw_m' not found");
        EXPECT_EQ(ProjectorPreferences::LensLossPreference(), before);
        EXPECT_EQ(InjectedOpticsRelations(), nullptr);
    }
    // CaseInputs carries a scene_dist_m of its own, yet the key is reported missing: it is read
    // from beside "inputs", not from within.
    EXPECT_EQ(
        ErrorOf("ThrowRatioToReselectLens", {{"context", LockedContext(true)}, {"inputs", CaseInputs(0)}}),
        kMissing + "scene_dist_m' not found");
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
}

TEST(LotL13, ThrowRatioToReselectLens) {
    json unlocked = LockedContext(false);
    unlocked["lens_locked"] = false;
    const auto ratio = [](const json& context, double scene) {
        return Call("ThrowRatioToReselectLens",
                    {{"context", context}, {"inputs", CaseInputs(0.0)}, {"scene_dist_m", scene}});
    };
    // Scene distance over width: 6.0 / 3.0 = 2.0. The 0.0 inside the inputs has no say in it. The
    // cases below give JSON null instead of a number.
    EXPECT_DOUBLE_EQ(ratio(unlocked, 6.0).get<double>(), 2.0);
    EXPECT_EQ(ratio(unlocked, 0.0), nullptr);              // no usable distance
    EXPECT_EQ(ratio(LockedContext(false), 6.0), nullptr);  // a locked lens
    EXPECT_EQ(ratio(testing::CustomCaseContext(), 6.0), nullptr);
}

TEST(LotL13, PixelSizeAfterQuadPixelToggle) {
    struct Row {
        const char* mode;
        bool enabled;
        bool drive;
        double pixel;
    };
    // In Pixel mode with the drive present, switching on halves 1.5 to 0.75 and switching off
    // doubles it to 3.0. Another mode or a missing drive leaves the size alone.
    for (const Row& row :
         {Row{"Pixel", true, true, 0.75}, Row{"Pixel", false, true, 3.0}, Row{"SW", true, true, 1.5},
          Row{"Pixel", true, false, 1.5}, Row{"Lux", false, true, 1.5}}) {
        EXPECT_DOUBLE_EQ(Call("PixelSizeAfterQuadPixelToggle", {{"mode", row.mode},
                                                                {"pixel_mm", 1.5},
                                                                {"enabled", row.enabled},
                                                                {"has_quad_pixel_drive", row.drive}}),
                         row.pixel)
            << row.mode << row.enabled << row.drive;
    }
    // Each flag must be a real boolean: neither 1 nor "yes" is converted.
    EXPECT_EQ(ErrorOf("PixelSizeAfterQuadPixelToggle",
                      {{"mode", "Pixel"}, {"pixel_mm", 1.5}, {"enabled", 1}, {"has_quad_pixel_drive", true}}),
              kNotBoolean + "number");
    EXPECT_EQ(
        ErrorOf("PixelSizeAfterQuadPixelToggle",
                {{"mode", "Pixel"}, {"pixel_mm", 1.5}, {"enabled", true}, {"has_quad_pixel_drive", "yes"}}),
        kNotBoolean + "string");
}

TEST(LotL13, CustomThrowRatioRange) {
    const auto range = [](const char* name, double lo, double hi) {
        return Call(name, {{"lo", lo}, {"hi", hi}});
    };
    // Normalizing swaps reversed ends, so 2 and 1 become 1 to 2. Two zeros become 0.01 and 1.5.
    EXPECT_EQ(range("NormalizeCustomThrowRange", 2, 1), (json{{"lo", 1.0}, {"hi", 2.0}}));
    EXPECT_EQ(range("NormalizeCustomThrowRange", 0, 0), (json{{"lo", 0.01}, {"hi", 1.5}}));
    // Clamping a typed range does not swap: the low end 2 stays and the high end 1 is raised to
    // it. A low end of 0 becomes 0.01, as above.
    EXPECT_EQ(range("ClampTypedCustomThrowRange", 2, 1), (json{{"lo", 2.0}, {"hi", 2.0}}));
    EXPECT_EQ(range("ClampTypedCustomThrowRange", 0, 1), (json{{"lo", 0.01}, {"hi", 1.0}}));
    // Without "tr" the ratio 1.0 is clamped.
    EXPECT_DOUBLE_EQ(range("ClampThrowRatioToCustomRange", 1.2, 2), 1.2);
    EXPECT_DOUBLE_EQ(range("ClampThrowRatioToCustomRange", 0.5, 2), 1.0);
    // A given ratio of 0 is clamped to the low end 0.8; it does not count as absent, which would
    // have given 1.0.
    EXPECT_DOUBLE_EQ(Call("ClampThrowRatioToCustomRange", {{"lo", 0.8}, {"hi", 2}, {"tr", 0}}), 0.8);
    EXPECT_DOUBLE_EQ(Call("ClampThrowRatioToCustomRange", {{"lo", 0.8}, {"hi", 2}, {"tr", 7}}), 2.0);
    EXPECT_EQ(ErrorOf("NormalizeCustomThrowRange", {{"hi", 1}}), kMissing + "lo' not found");
    // "tr" may be left out, but when present it must be a number; the text "1" is not converted.
    EXPECT_EQ(ErrorOf("ClampThrowRatioToCustomRange", {{"lo", 1}, {"hi", 2}, {"tr", "1"}}),
              "[json.exception.type_error.302] type must be number, but is string");
}

}  // namespace
}  // namespace cinema
