// Lot "L17": a rig's machines, load and light, its node's emission, its stack layout and frame kind by name;
// dispatch, strict booleans, the reading order and huge counts.
#include "function_catalogue/lot_l17.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "lot_call.h"
#include "parity_cases_checks.h"
#include "scratch_folder.h"
#include "text_mutations.h"

namespace cinema {
namespace {

using nlohmann::json;

// Exceptions are left to the caller; ErrorOf turns them into text.
json Call(const std::string& function, const json& input) {
    return ParityLotL17(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL17, function, input);
}

const std::string kMissing = "[json.exception.out_of_range.403] key '";
const std::string kNotBoolean = "[json.exception.type_error.302] type must be boolean, but is ";

// `n` is taken as JSON so that a test can pass whole, negative and fractional counts with their
// own JSON type.
json Load(const json& n, double weight, double power, double loss, double lumens) {
    return Call("RigLoad", {{"n", n},
                            {"unit_weight", weight},
                            {"unit_power", power},
                            {"loss_pct", loss},
                            {"unit_lumens", lumens}});
}

TEST(LotL17Table, StandsLastAfterL14) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L17");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL17);
    // Lot names are case-sensitive, and an unknown one gives a null pointer.
    EXPECT_EQ(FindParityLot(lots, "l17"), nullptr);
    // Only the order against L14 is held; whether a lot follows L17 is not looked at.
    EXPECT_LT(FindParityLot(lots, "L14"), lot);
}

TEST(LotL17Dispatch, UnknownNamesAreRefusedWithTheirName) {
    // A different case, an extra letter, names of other functions and the empty name must all
    // miss. The refusal repeats the name as it was given.
    for (const char* name : {"rigLoad", "RigLoads", "ResolveStackFrame", "ClampStoredShift", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("generator: no L17 function ") + name);
    }
}

TEST(LotL17, RigLoad) {
    // A rig has at least one machine: 0, -7 and 0.9 all count as 1, so the rig's light is that of
    // one unit, 5000.
    for (const json& n : {json(0), json(1), json(-7), json(0.9)}) {
        const json one = Load(n, 20, 500, 0, 5000);
        EXPECT_EQ(one["machines"], 1) << n.dump();
        EXPECT_EQ(one["rig_lumens"], 5000.0) << n.dump();
    }
    // Worked through: 4 x 5000 = 20000 lumens, less 20 percent leaves 16000; 4 x 20 = 80 kg and 4
    // x 500 = 2000 W. The loss touches the light only.
    const json four = Load(4, 20, 500, 20, 5000);
    EXPECT_EQ(four, (json{{"machines", 4},
                          {"lumens_published", true},
                          {"rig_lumens", 20000.0},
                          {"loss_percent", 20.0},
                          {"on_screen_lumens", 16000.0},
                          {"has_weight", true},
                          {"has_power", true},
                          {"load_published", true},
                          {"weight_kg", 80.0},
                          {"power_w", 2000.0}}));
    // The loss is capped at 100 percent. Taken as it is, 150 percent would leave 20000 x (1 - 1.5)
    // = -10000 lumens on the screen.
    EXPECT_EQ(Load(4, 20, 500, 150, 5000)["loss_percent"], 100.0);
    EXPECT_EQ(Load(4, 20, 500, 150, 5000)["on_screen_lumens"], 0.0);
    // A negative loss counts as none. Otherwise -5 percent would raise 20000 lumens to 21000.
    for (const double loss : {0.0, -5.0}) {
        const json lossless = Load(4, 20, 500, loss, 5000);
        EXPECT_EQ(lossless["loss_percent"], 0.0) << loss;
        EXPECT_EQ(lossless["on_screen_lumens"], lossless["rig_lumens"]) << loss;
    }
    // Zero lumens means that no figure is published. The totals stay in the answer as 0.0, so a
    // reader has to check the flag to tell unknown from dark.
    const json dark = Load(4, 20, 500, 20, 0);
    EXPECT_EQ(dark["lumens_published"], false);
    EXPECT_EQ(dark["rig_lumens"], 0.0);
    EXPECT_EQ(dark["on_screen_lumens"], 0.0);
    // With neither weight nor power the load is unpublished; one of the two is enough, as the 300
    // W case below shows.
    const json light = Load(4, 0, 0, 20, 5000);
    EXPECT_EQ(light["load_published"], false);
    EXPECT_EQ(light["has_weight"], false);
    EXPECT_EQ(light["weight_kg"], 0.0);
    EXPECT_EQ(light["power_w"], 0.0);
    EXPECT_EQ(Load(4, 0, 300, 20, 5000)["load_published"], true);

    // A rig of every unit there can be answers at once.
    const json huge = Load(2147483647, 20, 500, 0, 5000);
    EXPECT_EQ(huge["machines"], 2147483647);
    // About 1.07e13 lumens, far beyond a 32-bit integer, so the product has to be formed in
    // floating point. A double still holds it exactly.
    EXPECT_EQ(huge["rig_lumens"], 5000.0 * 2147483647.0);

    EXPECT_EQ(ErrorOf("RigLoad", json::object()), kMissing + "n' not found");
    // Both loss_pct and unit_lumens are absent, and the error names loss_pct: the keys are read in
    // a fixed order and the first absent one is reported.
    EXPECT_EQ(ErrorOf("RigLoad", {{"n", 1}, {"unit_weight", 1}, {"unit_power", 1}}),
              kMissing + "loss_pct' not found");
    EXPECT_EQ(ErrorOf("RigLoad", {{"n", "4"}}),
              "[json.exception.type_error.302] type must be number, but is string");
}

TEST(LotL17, StrictBooleansAreJsonBooleansOnly) {
    EXPECT_EQ(Call("RigNodeEmits", {{"stacked", false}, {"throw_ratio", 1.5}}), (json{{"emits", true}}));
    // A node that is not stacked emits whatever its throw ratio, even a negative one.
    EXPECT_EQ(Call("RigNodeEmits", {{"stacked", false}, {"throw_ratio", -2}}), (json{{"emits", true}}));
    // A stacked node does not emit itself, whatever the ratio.
    for (const double ratio : {1.5, 0.0, 20.0}) {
        EXPECT_EQ(Call("RigNodeEmits", {{"stacked", true}, {"throw_ratio", ratio}}), (json{{"emits", false}}))
            << ratio;
    }
    struct Row {
        const char* function;
        json input;
        std::string error;
    };
    // Each row has one fault or shows which of several is met first. Numbers and strings are not
    // taken as booleans, and an absent key is named. With both frame keys absent, ResolveStack
    // asks for frame_choice_id before db_frame_accessory_id.
    const std::vector<Row> rows = {
        {"RigNodeEmits", {{"stacked", 1}, {"throw_ratio", 1.5}}, kNotBoolean + "number"},
        {"RigNodeEmits", {{"stacked", "true"}, {"throw_ratio", 1.5}}, kNotBoolean + "string"},
        {"RigNodeEmits", {{"throw_ratio", 1.5}}, kMissing + "stacked' not found"},
        {"MachineCount",
         {{"frame", {{"units_cross", 1}, {"units", 2}, {"enabled", 1}}}},
         kNotBoolean + "number"},
        {"MachineCount", {{"frame", {{"units", 2}, {"enabled", true}}}}, kMissing + "units_cross' not found"},
        {"MachineCount", json::object(), kMissing + "frame' not found"},
        {"StackFrameKindFor",
         {{"has_database", 0}, {"frame_choice_id", 1}, {"db_frame_accessory_id", 0}},
         kNotBoolean + "number"},
        {"StackFrameKindFor",
         {{"has_database", true}, {"db_frame_accessory_id", 0}},
         kMissing + "frame_choice_id' not found"},
        {"ResolveStack", {{"enabled", true}}, kMissing + "frame_choice_id' not found"},
        {"ResolveStack", {{"frame_choice_id", 0}}, kMissing + "db_frame_accessory_id' not found"},
        {"ResolveStack",
         {{"enabled", 1}, {"frame_choice_id", 0}, {"db_frame_accessory_id", 0}},
         kNotBoolean + "number"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ErrorOf(r.function, r.input), r.error) << r.function << r.input.dump();
}

TEST(LotL17, MachinesAndFrameKinds) {
    // Wraps the counts in the "frame" object the function reads. Units and cross are JSON so that
    // fractions can be passed.
    const auto machines = [](bool enabled, const json& units, const json& cross) {
        return Call("MachineCount",
                    {{"frame", {{"units_cross", cross}, {"units", units}, {"enabled", enabled}}}})
            .at("machines");
    };
    // A disabled stack is one machine, whatever its counts say.
    EXPECT_EQ(machines(false, 5, 5), 1);
    EXPECT_EQ(machines(true, 3, 2), 6);
    EXPECT_EQ(machines(true, 1, 1), 1);
    // A fraction is cut off, not rounded: 2.9 counts as 2.
    EXPECT_EQ(machines(true, 2.9, 1), 2);
    // The product would be about 4.6e18. It stops at the largest 32-bit integer instead of
    // wrapping round.
    EXPECT_EQ(machines(true, 2147483647, 2147483647), 2147483647);

    struct Row {
        bool has_database;
        int choice;
        int accessory;
        const char* kind;
    };
    // Choice 1 is the custom frame, with or without a database. A database frame needs
    // has_database and a choice equal to 1000 plus the projector's accessory: 1007 fits 7 but not
    // 8. The bare accessory number 7, 0 and -1 select nothing.
    for (const Row& r : {Row{true, 1, 0, "CUSTOM"}, Row{false, 1, 0, "CUSTOM"}, Row{true, 1007, 7, "DB"},
                         Row{true, 1007, 8, "NONE"}, Row{false, 1007, 7, "NONE"}, Row{true, 0, 7, "NONE"},
                         Row{true, 7, 7, "NONE"}, Row{true, -1, 7, "NONE"}}) {
        EXPECT_EQ(Call("StackFrameKindFor", {{"has_database", r.has_database},
                                             {"frame_choice_id", r.choice},
                                             {"db_frame_accessory_id", r.accessory}}),
                  (json{{"kind", r.kind}}))
            << r.has_database << " " << r.choice << " " << r.accessory;
    }
}

TEST(LotL17, ResolveStackTakesTheFrameByNumber) {
    const json base = {{"enabled", true},      {"units", 2},
                       {"frame_choice_id", 0}, {"db_frame_accessory_id", 0},
                       {"body_h_m", 0.5},      {"body_w_m", 0.7}};
    // Without a catalogue record the body size comes from the parameters, which this function does not fill.
    const json bare = Call("ResolveStack", base);
    // The 0.5 and 0.7 of the input do not show up here. With no body size filled in, both pitches
    // stand at 0.01 and not at 0, so stacked units never share one place.
    EXPECT_EQ(bare["frame"]["pitch"], 0.01);
    EXPECT_EQ(bare["cross_pitch_min_m"], 0.01);
    EXPECT_EQ(bare["pitch_source"], "BODY_HEIGHT");
    // Two enabled units give twice the light of one.
    EXPECT_EQ(bare["lumens_factor"], 2.0);

    // The object grows step by step and keeps its earlier keys, so each check shows which source
    // wins over those already present: typed over body height, datasheet over typed, frame over
    // datasheet.
    json catalogue = base;
    catalogue["has_database"] = true;
    catalogue["typed_pitch_m"] = 0.45;
    EXPECT_EQ(Call("ResolveStack", catalogue)["pitch_source"], "TYPED");
    // The typed 0.45 is still there, and the datasheet's 0.42 is the pitch that counts. The
    // datasheet's maximum of 3 units comes along as model_max.
    catalogue["datasheet_pitch_m"] = 0.42;
    catalogue["datasheet_max"] = 3;
    const json datasheet = Call("ResolveStack", catalogue);
    EXPECT_EQ(datasheet["pitch_source"], "DATASHEET");
    EXPECT_EQ(datasheet["frame"]["pitch"], 0.42);
    EXPECT_EQ(datasheet["model_max"], 3);

    // A catalogue frame needs the projector's own frame accessory.
    catalogue["frame_choice_id"] = 1009;
    // 9 matches the choice 1009 (1000 + 9), so the frame is the projector's own.
    catalogue["db_frame_accessory_id"] = 9;
    catalogue["db_frame_pitch_m"] = 0.6;
    const json framed = Call("ResolveStack", catalogue);
    EXPECT_EQ(framed["pitch_source"], "FRAME");
    EXPECT_EQ(framed["has_frame"], true);
    // The datasheet's limit of 3 is still in the input but does not apply once a frame carries the
    // stack; 0 is answered instead.
    EXPECT_EQ(framed["model_max"], 0);
    // With accessory 0 the choice 1009 matches no longer, and the frame is dropped although its
    // pitch is still given.
    catalogue["db_frame_accessory_id"] = 0;
    EXPECT_EQ(Call("ResolveStack", catalogue)["has_frame"], false);
}

// Mutated cases files of the lot through the runner: every run ends in a report or an error.
TEST(LotL17, MutatedCasesEndInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    const std::vector<std::string> tokens = text_mutations::JsonTokens(
        {"\"n\"", "\"units\"", "\"enabled\"", "\"stacked\"", "\"frame\"", "2147483647"});
    // Two valid cases files that between them call the five functions of the lot, so mutations
    // start from text the runner can read.
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"L17", R"({"cases": [{"function": "RigLoad", "input": {"n": 4, "unit_weight": 20, "unit_power": 500,
            "loss_pct": 20, "unit_lumens": 5000}}, {"function": "MachineCount", "input": {"frame": {"units_cross": 2,
            "units": 3, "enabled": true}}}]})"},
        {"L17",
         R"({"cases": [{"function": "ResolveStack", "input": {"enabled": true, "units": 2, "frame_choice_id":
            1007, "db_frame_accessory_id": 7, "has_database": true, "db_frame_pitch_m": 0.55}}, {"function":
            "StackFrameKindFor", "input": {"has_database": true, "frame_choice_id": 1, "db_frame_accessory_id": 0}},
            {"function": "RigNodeEmits", "input": {"stacked": true, "throw_ratio": 1.5}}]})"},
    };
    // A fixed seed gives the same random stream in each run, so a failing mutation can be met
    // again.
    std::mt19937 rng(2076);
    for (int i = 0; i < 100; ++i) {
        // The seeds alternate: even rounds take the first, odd rounds the second, 50 each.
        const auto& [lot, seed] = seeds[i % seeds.size()];
        const std::string text = text_mutations::Mutate(seed, tokens, rng);
        // An empty string means the run ended as it should. The mutated text is printed on
        // failure, so the case can be repeated by hand.
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, lot, ParityLots(), folder.path()), "") << text;
    }
}

}  // namespace
}  // namespace cinema
