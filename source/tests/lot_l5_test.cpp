// Lot "L5": stacked rigs and lens-shift zones by name; dispatch, the refusals, the scratch generator from the
// host's allocator, the frame texts and unit counts of "ResolveStack", huge rigs and the reading order.
#include "function_catalogue/lot_l5.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "host/memory.h"
#include "lot_call.h"
#include "math/rig_shift_solvers.h"
#include "parity_cases_checks.h"
#include "scratch_folder.h"
#include "text_mutations.h"

namespace cinema {
namespace {

using nlohmann::json;

// Passes function name and input to the lot unchanged and catches nothing, so a refusal leaves as
// an exception and fails the test. Tests that expect a refusal go through ErrorOf instead.
json Call(const std::string& function, const json& input) {
    return ParityLotL5(function, input);
}

// Turns the outcome into text that can be compared: the message of the raised error, or "(no
// error)" when the call returns normally. The memory test below relies on that second text to show
// that a call has recovered.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL5, function, input);
}

// The fixed start of the JSON library's missing-key message. It ends just after the opening quote,
// so each use must append the key name, the closing quote and the rest, as in kMissing + "h' not
// found".
const std::string kMissing = "[json.exception.out_of_range.403] key '";
// Corners at 1 and -1 on both axes, listed counter-clockwise. Several expected numbers are worked
// out from these edges, so a change here shifts results in many tests.
const json kSquare = json::array({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});

// A 2-row rig 4 m wide whose circle holds rows up to 39 cm apart (seen from the bottom row).
json RigInput(const json& frame) {
    // The tests at the minimum gap depend on these exact numbers: two rows hold at a pitch of 0.39
    // and fail at 0.4. Changing the width, the origin or the polygon moves that limit. The key
    // "along_cross" is left out on purpose, because RefusedStackCount needs it and its callers add
    // it themselves.
    return {{"frame_at_min_gap", frame},
            {"screen_width", 4},
            {"h", 0},
            {"v", 0},
            {"applied_origin", {0, 0.2}},
            {"image_circle",
             {{"polygon", {{-0.6, -0.299}, {0.6, -0.299}, {0.6, 0.301}, {-0.6, 0.301}}}, {"aspect", 0.5}}}};
}

class LotL5Test : public ::testing::Test {
protected:
    // The armed failure count is shared by the whole process. Setting it back to 0 after each test
    // keeps a failure that was armed but not used up from hitting an allocation in a later test.
    void TearDown() override { FailNextMemoryAllocations(0); }
};

// Checks that the lot can be found by its exact name, that its entry leads to ParityLotL5, and
// that its neighbours are in the expected order. Inserting a lot beside L5 means updating the
// neighbour names here.
TEST(LotL5Table, StandsInTheLotTableBetweenL4AndL6) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L5");
    // An assertion that ends the test, since the lines below read through this pointer.
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL5);
    // Lot names are matched with their case, so the lower-case form finds nothing.
    EXPECT_EQ(FindParityLot(lots, "l5"), nullptr);
    // The pointer leads into the table itself, so stepping by one entry reaches the neighbours.
    // This needs L5 to have an entry on both sides.
    EXPECT_STREQ((lot - 1)->name, "L4");
    EXPECT_STREQ((lot + 1)->name, "L6");
}

TEST(LotL5Dispatch, UnknownNamesAreRefusedWithTheirName) {
    // Near misses in case and in plural are refused like any other unknown name, so there is no
    // loose matching. The input is an empty object, and still the name is reported rather than a
    // missing key.
    for (const char* name : {"resolveStack", "ResolveStacks", "SHIFTDRAGGAIN", "MachineCount", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("unknown function: ") + name);
    }
}

TEST(LotL5, WhatTheHostCodeDoesNotHaveIsRefused) {
    // One refused call: the function, an input holding just enough keys to reach the refusal, and
    // the complete error text.
    struct Row {
        const char* function;
        json input;
        const char* error;
    };
    // The sparse inputs also fix the order of the checks. The enabled custom projector is refused
    // although "h" is absent, and the wrong floor is refused although the bodies are plain zeros
    // and not size vectors. The floors 0.010001 and 0.0099 miss 1 cm on either side.
    const std::vector<Row> rows = {
        // Refused before "rig_probes" is looked up.
        {"ClampShiftAxisFollow", {{"snap_to_display", false}}, "C4D always snaps to the display precision"},
        {"HoldShiftNearest", {{"snap_to_display", false}}, "C4D always snaps to the display precision"},
        {"ClampStoredShift",
         {{"is_custom", true}, {"frame", {{"enabled", true}}}},
         "a stacked custom projector draws its circle from the container"},
        {"RefitCustomFrame",
         {{"fitted_body", 0}, {"body", 0}, {"frame", 0}, {"min_size", 0.010001}},
         "C4D's custom frame floor is 1 cm"},
        {"RefitCustomFrame",
         {{"fitted_body", 0}, {"body", 0}, {"frame", 0}, {"min_size", 0.0099}},
         "C4D's custom frame floor is 1 cm"},
        // Only a boolean says "no snap"; the frame is looked up for a custom projector's refusal.
        {"ClampShiftAxisFollow",
         {{"snap_to_display", 0}},
         "[json.exception.type_error.302] type must be boolean, but is number"},
        {"ClampStoredShift",
         {{"is_custom", true}},
         "[json.exception.out_of_range.403] key 'frame' not found"},
    };
    // Function and input are printed with a mismatch, because several rows share the same function
    // and error text.
    for (const Row& r : rows)
        EXPECT_EQ(ErrorOf(r.function, r.input), r.error) << r.function << r.input.dump();

    // With snap_to_display true or absent they run; the floor within 1e-12 of 1 cm runs.
    const json follow = {{"rig_probes", json::array()},
                         {"image_circle", {{"polygon", kSquare}}},
                         {"target", 0.2},
                         {"cur_v", 0},
                         {"cur_h", 0},
                         {"edit_is_h", true}};
    // The edited axis is h, so the target 0.2 lands there and v keeps its current 0. The square
    // leaves room for it, so nothing is clamped.
    EXPECT_EQ(Call("ClampShiftAxisFollow", follow), (json{{"h", 0.2}, {"v", 0.0}}));
    // A copy, so that the input without the key stays as it was and both forms can be compared.
    json snapped = follow;
    snapped["snap_to_display"] = true;
    EXPECT_EQ(Call("ClampShiftAxisFollow", snapped), (json{{"h", 0.2}, {"v", 0.0}}));
    // The floor is 5e-13 above 1 cm, half the tolerance. The body equals the fitted body, so no
    // scaling is due and the frame comes back with its three sizes unchanged.
    EXPECT_EQ(Call("RefitCustomFrame", {{"fitted_body", {0.8, 0.4, 1.1}},
                                        {"body", {0.8, 0.4, 1.1}},
                                        {"frame", {1, 0.5, 1.2}},
                                        {"min_size", 0.01 + 5e-13}}),
              (json{{"frame", {1.0, 0.5, 1.2}}}));
    // The projector is custom here too, but its frame is disabled. The refusal needs both
    // conditions, so this call runs, and the shift of 0.1 lies inside the circle and is not
    // changed.
    EXPECT_EQ(Call("ClampStoredShift", {{"is_custom", true},
                                        {"h", 0.1},
                                        {"v", 0},
                                        {"image_circle", {{"polygon", kSquare}}},
                                        {"frame", {{"enabled", false}}},
                                        {"screen_width_m", 4}})["changed"],
              false);
}

TEST_F(LotL5Test, WithoutHostMemoryThereIsNoScratchGenerator) {
    const json circle = {{"polygon", kSquare}};
    // Complete inputs for the three functions that need a scratch generator. Since nothing is
    // missing from them, the failed allocation is the only thing that can stop the first call.
    const std::vector<std::pair<const char*, json>> calls = {
        {"ClampShiftAxisFollow",
         {{"rig_probes", json::array()},
          {"image_circle", circle},
          {"target", 0.2},
          {"cur_v", 0},
          {"cur_h", 0},
          {"edit_is_h", true}}},
        {"HoldShiftNearest",
         {{"rig_probes", json::array()},
          {"image_circle", circle},
          {"seed_h", 0},
          {"seed_v", 0},
          {"desired_v", 0},
          {"desired_h", 0.9}}},
        {"ShiftDragGain",
         {{"rig_probes", json::array()}, {"image_circle", circle}, {"pixels_per_raw_unit", 5}}},
    };
    for (const auto& [function, input] : calls) {
        // Arms exactly one failure. The first call below uses it up, and the second call with the
        // same input must then succeed, which shows that nothing is left behind by the failed
        // attempt.
        FailNextMemoryAllocations(1);
        EXPECT_EQ(ErrorOf(function, input), "no scratch generator") << function;
        EXPECT_EQ(ErrorOf(function, input), "(no error)") << function;
        // A step that raises after the generator was made still gives it back (the leak check sees it).
        json broken = input;
        // With memory available again, the missing circle is noticed only after the generator
        // exists, so this call takes the error path that has to release it.
        broken.erase("image_circle");
        EXPECT_EQ(ErrorOf(function, broken), kMissing + "image_circle' not found") << function;
    }
    // The generator is made before the zone is read.
    FailNextMemoryAllocations(1);
    // The input is empty, yet the error is about the generator and not about a key. The same input
    // on the next line, with memory available, reaches the key lookup.
    EXPECT_EQ(ErrorOf("ShiftDragGain", json::object()), "no scratch generator");
    EXPECT_EQ(ErrorOf("ShiftDragGain", json::object()), kMissing + "rig_probes' not found");
}

TEST(LotL5, TheScratchGeneratorsZone) {
    // The circle's scale and aspect size the picture: half width 0.5 x 1.5, half height 0.5 x 1.5 x 0.25.
    const json wide = {{"polygon", kSquare}, {"matrix_width", 1.5}, {"aspect", 0.25}};
    // The half height is 0.5 x 1.5 x 0.25 = 0.1875 and the square's top edge is at 1, so v can
    // reach 1 - 0.1875 = 0.8125. The wanted 0.9 is held there, while h stays 0. A null
    // "rig_probes" is accepted and adds no limit.
    EXPECT_EQ(Call("HoldShiftNearest", {{"rig_probes", nullptr},
                                        {"image_circle", wide},
                                        {"seed_h", 0},
                                        {"seed_v", 0},
                                        {"desired_v", 0.9},
                                        {"desired_h", 0}}),
              (json{{"h", 0.0}, {"v", 0.8125}}));
    // A zone of two points limits nothing: the drag keeps its gain and the wanted pair stays.
    const json line = {{"polygon", {{0, 0}, {1, 1}}}};
    // With no limit to come near, the gain is the full 1.
    EXPECT_EQ(Call("ShiftDragGain",
                   {{"rig_probes", json::array()}, {"image_circle", line}, {"pixels_per_raw_unit", 1}}),
              (json{{"gain", 1.0}}));
    EXPECT_EQ(Call("HoldShiftNearest", {{"rig_probes", json::array()},
                                        {"image_circle", line},
                                        {"seed_h", 0},
                                        {"seed_v", 0},
                                        {"desired_v", 3},
                                        {"desired_h", 4}}),
              (json{{"h", 4.0}, {"v", 3.0}}));
}

TEST(LotL5, ResolveStackReadsItsFrameTextExactly) {
    // Both a database pitch and a custom frame height are present in every row, so a BODY_HEIGHT
    // answer comes from the frame text and not from missing data.
    const json base = {{"has_database", true},    {"db_frame_pitch_m", 0.3}, {"is_custom", false},
                       {"custom_frame_h_m", 0.5}, {"enabled", true},         {"units", 2}};
    // The frame text, whether the projector is custom, and the two answers expected for them.
    struct Row {
        const char* frame;
        bool custom;
        const char* source;
        bool has_frame;
    };
    // Only the exact texts "DB" and "CUSTOM" select a frame. Other case, or a trailing blank,
    // raises no error: the pitch quietly falls back to the body height and no frame is reported.
    for (const Row& r : {Row{"DB", false, "FRAME", true}, Row{"db", false, "BODY_HEIGHT", false},
                         Row{"Db", false, "BODY_HEIGHT", false}, Row{"CUSTOM", true, "CUSTOM_FRAME", true},
                         Row{"Custom", true, "BODY_HEIGHT", false}, Row{"custom", true, "BODY_HEIGHT", false},
                         Row{"NONE", false, "BODY_HEIGHT", false}, Row{"", false, "BODY_HEIGHT", false},
                         Row{"DB ", false, "BODY_HEIGHT", false}}) {
        json input = base;
        input["frame"] = r.frame;
        input["is_custom"] = r.custom;
        const json out = Call("ResolveStack", input);
        EXPECT_EQ(out["pitch_source"], r.source) << r.frame;
        EXPECT_EQ(out["has_frame"], r.has_frame) << r.frame;
    }
    // An unknown text falls back, but a value that is not text at all raises the JSON library's
    // type error.
    EXPECT_EQ(ErrorOf("ResolveStack", {{"frame", 1007}}),
              "[json.exception.type_error.302] type must be string, but is number");
}

TEST(LotL5, ResolveStackUnitCounts) {
    // Resolves an enabled stack with the given counts and reads both back as int, in the order
    // units, units_cross. Taking JSON values lets the test pass fractions, booleans and numbers
    // too big for an int.
    const auto units_of = [](const json& units, const json& cross) {
        const json out = Call("ResolveStack", {{"enabled", true}, {"units", units}, {"units_cross", cross}});
        return std::make_pair(out["frame"]["units"].get<int>(), out["frame"]["units_cross"].get<int>());
    };
    EXPECT_EQ(units_of(2.9, true), std::make_pair(2, 1));  // cut toward zero; a boolean is 1
    EXPECT_EQ(units_of(0, -4), std::make_pair(1, 1));      // at least 1 each way
    // 1e30 does not fit an int, so it is held at the largest one, 2147483647. The second count is
    // exactly that limit, given as a double, and passes unchanged.
    EXPECT_EQ(units_of(1e30, 2147483647.0), std::make_pair(2147483647, 2147483647));
    const json huge =
        Call("ResolveStack", {{"enabled", true}, {"units", 2147483647}, {"units_cross", 2147483647}});
    // Multiplying the two counts would give about 4.6e18. The factor stays at 2147483647 instead.
    EXPECT_EQ(huge["lumens_factor"], 2147483647.0);
    // Numeric text is not converted to a count.
    EXPECT_EQ(ErrorOf("ResolveStack", {{"units", "2"}}),
              "[json.exception.type_error.302] type must be number, but is string");
    // The leniency goes one way: a boolean is accepted as a count, but a number is not accepted as
    // a boolean.
    EXPECT_EQ(ErrorOf("ResolveStack", {{"enabled", 1}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
}

// No time is measured. The counts describe about 4.6e18 places, so code that walked through every
// unit would never come back, and the test would hang rather than fail. Any new function that
// takes a frame belongs here.
TEST(LotL5, HugeRigsAnswerAtOnce) {
    for (const bool along_cross : {false, true}) {
        json input = RigInput({{"enabled", true},
                               {"units", 2147483647},
                               {"units_cross", 2147483647},
                               {"pitch", 0.4},
                               {"cross_pitch", 0.5}});
        // Both directions are tried, as the count can be refused along the rows or across them.
        input["along_cross"] = along_cross;
        const json out = Call("RefusedStackCount", input);
        // The exact count does not matter here. It must be at least one unit and no more than the
        // layout limit, however many were asked for.
        EXPECT_GE(out["count"].get<int>(), 1) << along_cross;
        EXPECT_LE(out["count"].get<int>(), common_ketra::kMaxStackLayoutUnits) << along_cross;
        // The extra "along_cross" key does no harm in this call. The answer is no, as two rows at
        // this pitch already fail in this circle.
        EXPECT_EQ(Call("RigHoldsThePicture", input), (json{{"holds", false}}));
    }
    const json huge_frame = {{"enabled", true},
                             {"units", 2147483647},
                             {"units_cross", 2147483647},
                             {"pitch", 0.4},
                             {"cross_pitch", 0.5}};
    EXPECT_EQ(Call("ClampStoredShift", {{"h", 0},
                                        {"v", 0},
                                        {"image_circle", {{"polygon", kSquare}}},
                                        {"frame", huge_frame},
                                        {"screen_width_m", 4}})["rig_fits"],
              false);
    // Only the kind of the answer is checked: the call must return and give a number for the gap,
    // whatever its value.
    EXPECT_TRUE(Call("ClampStackGap", {{"image_circle", {{"polygon", kSquare}}},
                                       {"frame", huge_frame},
                                       {"cross_pitch_min_m", 0.4},
                                       {"stored_gap_m", 0.1},
                                       {"was_held", false},
                                       {"screen_width_m", 4}})["gap_m"]
                    .is_number());
    EXPECT_TRUE(
        Call("StackLegacyAppliedOrigin", {{"position", "TOP"}, {"frame", huge_frame}})["y"].is_number());
}

TEST(LotL5, RigsAtTheirMinimumGap) {
    // Pitch 0 takes the record's initial 40 cm body height: one row too far, as 40 cm given, while 39 cm
    // holds.
    EXPECT_EQ(Call("RigHoldsThePicture", RigInput({{"enabled", true}, {"units", 2}, {"pitch", 0}})),
              (json{{"holds", false}}));
    // The pitch of 40 cm written out, which must agree with the pitch of 0 above.
    EXPECT_EQ(Call("RigHoldsThePicture", RigInput({{"enabled", true}, {"units", 2}, {"pitch", 0.4}})),
              (json{{"holds", false}}));
    // One centimetre less is enough, which places the limit between 39 and 40 cm.
    EXPECT_EQ(Call("RigHoldsThePicture", RigInput({{"enabled", true}, {"units", 2}, {"pitch", 0.39}})),
              (json{{"holds", true}}));
    // The same 40 cm pitch that fails above holds here: a disabled frame is not a stack, so its
    // units and pitch have no effect.
    EXPECT_EQ(Call("RigHoldsThePicture", RigInput({{"enabled", false}, {"units", 2}, {"pitch", 0.4}})),
              (json{{"holds", true}}));

    // Four rows are asked for at the pitch where two are known to hold, so the count that comes
    // back is 2.
    json count = RigInput({{"enabled", true}, {"units", 4}, {"pitch", 0.39}});
    count["along_cross"] = false;
    EXPECT_EQ(Call("RefusedStackCount", count), (json{{"count", 2}}));
    // There is no default direction: without the key the call raises an error.
    count.erase("along_cross");
    EXPECT_EQ(ErrorOf("RefusedStackCount", count), kMissing + "along_cross' not found");
    // The frame is looked up first, the top-level keys after it.
    EXPECT_EQ(ErrorOf("RigHoldsThePicture", {{"screen_width", 4}}), kMissing + "frame_at_min_gap' not found");
    // An empty frame object is enough to pass the first lookup, so the next missing key is the one
    // reported.
    EXPECT_EQ(ErrorOf("RigHoldsThePicture", {{"frame_at_min_gap", json::object()}}),
              kMissing + "screen_width' not found");
}

// Each input lacks one or more keys, and the error must name the one that is looked up first.
// Reordering the lookups in a function changes its error text and fails here, even when its
// results stay the same.
TEST(LotL5, InputsAreReadInTheirOrder) {
    EXPECT_EQ(ErrorOf("ClampStoredShift", json::object()), kMissing + "h' not found");
    EXPECT_EQ(ErrorOf("ClampStoredShift", {{"h", 0}, {"v", 0}}), kMissing + "image_circle' not found");
    EXPECT_EQ(ErrorOf("ClampStackGap", {{"image_circle", {{"polygon", kSquare}}}}),
              kMissing + "frame' not found");
    EXPECT_EQ(ErrorOf("SnapShiftPairToDisplayPrecision", {{"h", 0}, {"v", 0}}),
              kMissing + "aspect' not found");
    EXPECT_EQ(ErrorOf("ShiftAfterRigMove", {{"h", 0}}), kMissing + "move' not found");
    // A move with a single element passes the key lookup and fails on reading its second element,
    // index 1.
    EXPECT_EQ(ErrorOf("ShiftAfterRigMove", {{"move", {1}}, {"h", 0}}),
              "[json.exception.out_of_range.401] array index 1 is out of range");
    EXPECT_EQ(ErrorOf("HoldCustomShiftInZone", {{"h", 0}, {"v", 0}, {"travel", {{"up", 0}}}}),
              kMissing + "down' not found");
    EXPECT_EQ(ErrorOf("CustomShiftTravelRaw", {{"matrix_h", 1920}}), kMissing + "matrix_v' not found");
    EXPECT_EQ(ErrorOf("StackLegacyAppliedOrigin", {{"frame", json::object()}}),
              kMissing + "position' not found");
    // The body and the frame are bare zeros, not size vectors, but the missing fitted body is
    // reported before either of them is read as one.
    EXPECT_EQ(ErrorOf("RefitCustomFrame", {{"body", 0}, {"frame", 0}, {"min_size", 0.01}}),
              kMissing + "fitted_body' not found");
    // A size vector is read from its last element: a short one names the missing element before a wrong type.
    EXPECT_EQ(ErrorOf("RefitCustomFrame", {{"fitted_body", {0.8, 0.4, 1.1}},
                                           {"body", {"a", 0.4}},
                                           {"frame", {1, 0.5, 1.2}},
                                           {"min_size", 0.01}}),
              "[json.exception.out_of_range.401] array index 2 is out of range");
}

TEST(LotL5, ShiftLimitsOfARig) {
    // A concave circle gives one outline per delta, the polygon moved by minus it.
    const json notched = json::array({{-1, -1}, {1, -1}, {1, 1}, {0, 0.2}, {-1, 1}});
    const json out =
        Call("RigShiftLimitOutlines", {{"image_circle", {{"polygon", notched}}}, {"deltas", {{0.5, 0}}}});
    // Ends the test when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(out["outlines"].size(), 1u);
    // The delta is 0.5 along h, so every h drops by 0.5: -1 becomes -1.5, 1 becomes 0.5, and the
    // notch at 0 moves to -0.5. The heights and the order of the corners stay the same.
    EXPECT_EQ(out["outlines"][0], json({{-1.5, -1.0}, {0.5, -1.0}, {0.5, 1.0}, {-0.5, 0.2}, {-1.5, 1.0}}));
    // For the notched shape the two moved outlines stay separate and are not merged into one
    // common region.
    EXPECT_EQ(Call("RigShiftLimitOutlines",
                   {{"image_circle", {{"polygon", notched}}}, {"deltas", {{0.5, 0}, {-0.5, 0}}}})["outlines"]
                  .size(),
              2u);
    // A circle of two points limits nothing: no outline.
    EXPECT_EQ(Call("RigShiftLimitOutlines",
                   {{"image_circle", {{"polygon", {{0, 0}, {1, 0}}}}}, {"deltas", {{0, 0}}}}),
              (json{{"outlines", json::array()}}));
    // Deltas that leave no common region give none either.
    EXPECT_EQ(Call("RigShiftLimitOutlines",
                   {{"image_circle", {{"polygon", kSquare}}}, {"deltas", {{3, 0}, {-3, 0}}}}),
              (json{{"outlines", json::array()}}));

    // A screen width of 0 counts as 0.001 cm.
    EXPECT_NEAR(
        Call("StackUnitMissDistance", {{"resid_h", 0.03}, {"resid_v", 0.04}, {"screen_width", 0}})["distance"]
            .get<double>(),
        0.05 * 0.001 / 100, 1e-18);
}

// Mutated cases files of the lot through the runner: every run ends in a report or an error.
TEST_F(LotL5Test, MutatedCasesEndInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    // Keys and values that this lot reads, for the mutations to splice in. The largest int is
    // there both as a number and as quoted text, to reach the count limits and the type errors.
    const std::vector<std::string> tokens = text_mutations::JsonTokens(
        {"\"units\"", "\"units_cross\"", "\"enabled\"", "\"pitch\"", "\"polygon\"", "\"aspect\"", "\"frame\"",
         "\"DB\"", "\"CUSTOM\"", "\"image_circle\"", "\"rig_probes\"", "\"2147483647\"", "2147483647"});
    // Each seed is a well-formed cases file, so a small mutation can still get through the parser
    // and reach the lot's functions. Together they cover stacks, frames, gaps, stored shifts and
    // the calls that need a scratch generator.
    const std::vector<std::string> seeds = {
        R"({"cases": [{"function": "ResolveStack", "input": {"frame": "DB", "has_database": true, "enabled": true,
            "units": 3, "units_cross": 2, "db_frame_pitch_m": 0.3, "db_frame_has_mesh": true, "db_frame_h_m": 0.5}},
            {"function": "RefitCustomFrame", "input": {"fitted_body": [0.8, 0.4, 1.1], "body": [1.6, 0.4, 0.55],
            "frame": [1.0, 0.5, 0], "min_size": 0.01}}]})",
        R"({"cases": [{"function": "RefusedStackCount", "input": {"frame_at_min_gap": {"enabled": true, "units": 4,
            "units_cross": 2, "pitch": 0.4, "cross_pitch": 0.5}, "screen_width": 4, "h": 0, "v": 0, "applied_origin":
            [0, 0.2], "along_cross": true, "image_circle": {"polygon": [[-1, -1], [1, -1], [1, 1], [-1, 1]]}}}]})",
        R"({"cases": [{"function": "ClampStackGap", "input": {"image_circle": {"polygon": [[-1, -1], [1, -1], [1, 1],
            [-1, 1]], "aspect": 0.5}, "frame": {"enabled": true, "units": 1, "units_cross": 2, "cross_pitch": 1.0},
            "cross_pitch_min_m": 0.6, "stored_gap_m": 0.4, "was_held": false, "screen_width_m": 0.8}},
            {"function": "ClampStoredShift", "input": {"h": 0.9, "v": 0, "image_circle": {"polygon": [[-1, -1],
            [1, -1], [1, 1], [-1, 1]]}, "frame": {"enabled": true, "units": 2, "pitch": 0.5}, "screen_width_m": 4}}]})",
        R"({"cases": [{"function": "HoldShiftNearest", "input": {"rig_probes": [[0.1, 0]], "image_circle":
            {"polygon": [[-1, -1], [1, -1], [1, 1], [-1, 1]], "matrix_width": 1.5}, "seed_h": 0, "seed_v": 0,
            "desired_v": 0.9, "desired_h": 0.2}}, {"function": "ShiftDragGain", "input": {"rig_probes": [],
            "image_circle": {"polygon": [[-1, -1], [1, -1], [1, 1]]}, "pixels_per_raw_unit": 5}},
            {"function": "CustomShiftTravelRaw", "input": {"matrix_h": 1920, "matrix_v": 1080, "up_frac": 50,
            "down_frac": 0.1, "left_frac": 0.2, "right_frac": 0.3}}]})",
    };
    // A fixed seed gives the same random sequence on each run, so a failing round can be repeated.
    std::mt19937 rng(2075);
    // 120 rounds over four seeds give each seed 30 mutations.
    for (int i = 0; i < 120; ++i) {
        const std::string text = text_mutations::Mutate(seeds[i % seeds.size()], tokens, rng);
        // The mutated text is printed with a failure, so it can be replayed on its own.
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, "L5", ParityLots(), folder.path()), "") << text;
    }
}

}  // namespace
}  // namespace cinema
