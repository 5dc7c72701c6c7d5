// Lot "L18": the axis-hold choice, the build key and its change, the lens anchor's slide, the occlusion
// segment and shadow rule, the occlusion description of a saved scene and the gate box fitted to a beam.
#include "function_catalogue/lot_l18.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/parity_cases_folder.h"
#include "lot_call.h"
#include "projector/illumination/scene_description.h"
#include "scene_files_fixture.h"
#include "small_generators_fixture.h"

namespace cinema {
namespace {

using nlohmann::json;

// Lets exceptions through; the tests of refusals use ErrorOf instead.
json Call(const std::string& function, const json& input) {
    return ParityLotL18(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL18, function, input);
}

// Wraps the guards as the function expects them and keeps only the chosen path. An answer without
// "path" throws and fails the test.
std::string Hold(const json& guards) {
    return Call("ChooseAxisHold", {{"guards", guards}}).at("path").get<std::string>();
}

TEST(LotL18, StandsInTheLotTable) {
    const ParityLot* lot = FindParityLot(ParityLots(), "L18");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL18);
    EXPECT_EQ(FindParityLot(ParityLots(), "l18"), nullptr);
    // This lot's refusal quotes the name after "unknown function: " and does not mention the lot.
    EXPECT_EQ(ErrorOf("chooseAxisHold", json::object()), "unknown function: chooseAxisHold");
    EXPECT_EQ(ErrorOf("", json::object()), "unknown function: ");
}

TEST(LotL18, ChooseAxisHoldStepsThroughTheGuards) {
    struct Case {
        json guards;
        const char* path;
    };
    // A guard left out keeps its default. The rows show that from_database, proj_base_mode and
    // base_pivot_valid default to true, as setting one of them to false is what stops a hold,
    // while automatic_switch, previous_build and build_changed default to false. MoveBody needs
    // the previous base placed; SlideLensAnchor needs an armed target handle and a changed build.
    const std::vector<Case> cases = {
        {json::object(), "NoHold"},
        {nullptr, "NoHold"},  // no object: every guard at its default
        {{{"automatic_switch", true}, {"previous_build", true}}, "NoHold"},
        {{{"automatic_switch", true}, {"previous_build", true}, {"previous_base_placed", true}}, "MoveBody"},
        {{{"automatic_switch", true},
          {"previous_build", true},
          {"previous_base_placed", true},
          {"from_database", false}},
         "NoHold"},
        {{{"automatic_switch", true},
          {"previous_build", true},
          {"previous_base_placed", true},
          {"proj_base_mode", false}},
         "NoHold"},
        {{{"automatic_switch", true},
          {"previous_build", true},
          {"target_handle_armed", true},
          {"build_changed", true}},
         "SlideLensAnchor"},
        {{{"automatic_switch", true},
          {"previous_build", true},
          {"target_handle_armed", true},
          {"build_changed", true},
          {"free_from_target", true}},
         "NoHold"},
        {{{"automatic_switch", true},
          {"previous_build", true},
          {"target_handle_armed", true},
          {"build_changed", true},
          {"base_pivot_valid", false}},
         "NoHold"},
        {{{"automatic_switch", true}, {"previous_build", true}, {"target_handle_armed", true}}, "NoHold"},
        {{{"previous_build", true}, {"previous_base_placed", true}}, "NoHold"},
        // "build_changed" is not looked at while previous_build is false.
        {{{"automatic_switch", true}, {"build_changed", "yes"}, {"previous_base_placed", true}}, "NoHold"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hold(c.guards), c.path) << c.guards;
    // The counterpart of the last row above: once previous_build is true the value is read, and
    // text is refused. automatic_switch is absent here, so the reading does not depend on it.
    EXPECT_NE(ErrorOf("ChooseAxisHold", {{"guards", {{"previous_build", true}, {"build_changed", "yes"}}}})
                  .find("type must be boolean, but is string"),
              std::string::npos);
    // A guard set to null is an error and is not treated as left out, although null for the whole
    // "guards" object is accepted.
    EXPECT_NE(ErrorOf("ChooseAxisHold", {{"guards", {{"automatic_switch", nullptr}}}})
                  .find("type must be boolean, but is null"),
              std::string::npos);
    // The "guards" key itself must be there, even if its value is null.
    EXPECT_NE(ErrorOf("ChooseAxisHold", json::object()).find("key 'guards' not found"), std::string::npos);
    EXPECT_NE(ErrorOf("ChooseAxisHold", json::array()).find("cannot use at() with array"), std::string::npos);
}

// Builds one side of a build comparison. The pivot is in metres, as the distances noted in the
// next test show.
json Key(const json& pivot, const json& direction) {
    return {{"base_pivot", pivot}, {"proj_dir", direction}};
}

TEST(LotL18, BuildKeysAndTheirChange) {
    const auto changed = [](const json& before, const json& after) {
        return Call("BuildKeyChanged", {{"before", before}, {"after", after}}).at("changed").get<bool>();
    };
    const json up = {0, 0, 1};
    EXPECT_FALSE(changed(Key({1, 2, 3}, up), Key({1, 2, 3}, up)));
    // The tolerance is 1e-6 on the squared distance in centimetres.
    EXPECT_FALSE(changed(Key({1, 2, 3}, up), Key({1.000005, 2, 3}, up)));  // 0.005 mm
    // 0.00002 m is 0.002 cm, squared 4e-6 and above the limit; the 0.000005 m before it is 0.0005
    // cm, squared 2.5e-7 and below it.
    EXPECT_TRUE(changed(Key({1, 2, 3}, up), Key({1.00002, 2, 3}, up)));    // 0.02 mm
    // The direction is held to the same numbers as the pivot: a step of 0.00002 counts as a
    // change, one of 0.000005 does not.
    EXPECT_TRUE(changed(Key({1, 2, 3}, up), Key({1, 2, 3}, {0, 0.00002, 1})));
    EXPECT_FALSE(changed(Key({1, 2, 3}, up), Key({1, 2, 3}, {0, 0.000005, 1})));
    // Both parts of a key are required; a direction left out is refused and not taken as
    // unchanged.
    EXPECT_NE(
        ErrorOf("BuildKeyChanged", {{"before", {{"base_pivot", {0, 0, 0}}}}, {"after", Key({0, 0, 0}, up)}})
            .find("key 'proj_dir' not found"),
        std::string::npos);

    const auto key = [](const json& input) { return Call("MakeAxisHoldBuildKey", input); };
    // The pivot takes the shift, 0.1 + 0.01 = 0.11 and 0.3 - 0.02 = 0.28, and the direction is
    // brought to length 1, so (0, 0, 2) becomes (0, 0, 1).
    ExpectParityAnswer(
        key({{"base_pivot", {0.1, 0.2, 0.3}}, {"mesh_shift", {0.01, 0, -0.02}}, {"proj_dir", {0, 0, 2}}}),
        {{"base_pivot", {0.11, 0.2, 0.28}}, {"proj_dir", {0, 0, 1}}}, "the pivot moved by the shift");
    // A zero vector cannot be brought to length 1, so it falls back to (0, -1, 0), just as null
    // does. A null shift leaves the pivot where it is.
    for (const json& none : {json(nullptr), json({0, 0, 0})}) {
        ExpectParityAnswer(
            key({{"base_pivot", {0.1, 0.2, 0.3}}, {"mesh_shift", nullptr}, {"proj_dir", none}}),
            {{"base_pivot", {0.1, 0.2, 0.3}}, {"proj_dir", {0, -1, 0}}}, none.dump());
    }
    // The pivot alone is enough: shift and direction may be left out and act as null does above.
    ExpectParityAnswer(key({{"base_pivot", {0.1, 0.2, 0.3}}}),
                       {{"base_pivot", {0.1, 0.2, 0.3}}, {"proj_dir", {0, -1, 0}}}, "no direction");
    // `rfind` with position 0 returns 0 only if the text starts with the phrase, so whatever
    // follows it is left open. Null is accepted as a shift, but a vector of two numbers is not.
    EXPECT_EQ(ErrorOf("MakeAxisHoldBuildKey", {{"base_pivot", {1, 2, 3}}, {"mesh_shift", {1, 2}}})
                  .rfind("[x, y, z] expected, got [1,2]", 0),
              0u);
}

// The pivot moves 0.1 along z between the two builds, while the aim's forward axis is y in the
// world. The two differ on purpose in what the tests check: a shift measured in the body must come
// out along the aim. The caller varies the earlier direction only.
json SlideInput(const json& before_direction) {
    return {{"aim_world", {{"forward", {0, 1, 0}}, {"right", {1, 0, 0}}, {"up", {0, 0, 1}}}},
            {"before", Key({0, 0, 0}, before_direction)},
            {"after", Key({0, 0, 0.1}, {0, 0, 1})},
            {"lens_anchor_world", {1, 2, 3}}};
}

TEST(LotL18, TheLensAnchorSlidesAlongTheNewAxis) {
    // Without an earlier direction there is no axis to measure along. The anchor comes back
    // unchanged with a zero axis, and `slid` tells this from a slide of length 0.
    const json still = Call("SlideLensAnchorOnBuildChange", SlideInput({0, 0, 0}));
    ExpectParityAnswer(still,
                       {{"lens_world", {1, 2, 3}},
                        {"axis_dir", {0, 0, 0}},
                        {"along", 0},
                        {"across_left_to_body", 0},
                        {"slid", false}},
                       "a zero direction does not slide");
    // The pivot 10 cm further along the projection: the anchor follows along the aim's forward axis.
    const json slid = Call("SlideLensAnchorOnBuildChange", SlideInput({0, 0, 1}));
    // Fatal, since the checks below describe a slide and mean nothing without one.
    ASSERT_TRUE(slid.at("slid").get<bool>()) << slid;
    // The pivot's 0.1 along the projection turns into 0.1 along the forward axis, so y goes from 2
    // to 2.1. No part of the move was sideways, hence nothing is left across.
    ExpectParityAnswer(slid,
                       {{"lens_world", {1, 2.1, 3}},
                        {"axis_dir", {0, 1, 0}},
                        {"along", 0.1},
                        {"across_left_to_body", 0},
                        {"slid", true}},
                       "a slide along the axis");
    // The new anchor lies on the line through the old one along the axis, `along` from it.
    const json& axis = slid["axis_dir"];
    EXPECT_NEAR(std::hypot(axis[0].get<double>(), axis[1].get<double>(), axis[2].get<double>()), 1.0, 1e-12);
    const double along = slid["along"].get<double>();
    for (int i = 0; i < 3; ++i) {
        // Holds the relation between the returned values and not fixed numbers: for y it is 2 +
        // 0.1 x 1 = 2.1, and the other two coordinates must not move.
        EXPECT_NEAR(slid["lens_world"][i].get<double>(),
                    json({1, 2, 3})[i].get<double>() + along * axis[i].get<double>(), 1e-12)
            << i;
    }
    EXPECT_NEAR(std::abs(along), 0.1, 1e-12);
    EXPECT_NEAR(slid["across_left_to_body"].get<double>(), 0.0, 1e-12);
    // "before" and "after" are absent too, yet "forward" is named: the aim is read first.
    EXPECT_NE(ErrorOf("SlideLensAnchorOnBuildChange", {{"aim_world", {{"right", {1, 0, 0}}}}})
                  .find("key 'forward' not found"),
              std::string::npos);
}

TEST(LotL18, OcclusionSegmentsAndShadows) {
    // 1 m: tested from 1 mm on, up to 99.8 cm.
    ExpectParityAnswer(Call("OcclusionSegment", {{"from_point", {0, 0, 0}},
                                                 {"to_point", {0, 0, 1}},
                                                 {"hit_distances", {0.5, 0.998, 0.9979, 2}}}),
                       {{"test", true},
                        {"origin", {0, 0, 0.001}},
                        {"direction", {0, 0, 1}},
                        {"length", 1},
                        {"max_hit_distance", 0.998},
                        {"blocks", {true, false, true, false}}},
                       "a vertical metre");
    // Equal points leave no direction to test, so `test` is false and the numbers are 0. `blocks`
    // still has one entry for each distance given, each false, even for a hit at 0.
    ExpectParityAnswer(Call("OcclusionSegment",
                            {{"from_point", {1, 2, 3}}, {"to_point", {1, 2, 3}}, {"hit_distances", {0, 1}}}),
                       {{"test", false},
                        {"origin", {0, 0, 0}},
                        {"direction", {0, 0, 0}},
                        {"length", 0},
                        {"max_hit_distance", 0},
                        {"blocks", {false, false}}},
                       "equal points");
    // Without hit distances the answer keeps an empty array, so a reader need not check whether
    // the key exists.
    EXPECT_EQ(Call("OcclusionSegment", {{"from_point", {0, 0, 0}}, {"to_point", {3, 0, 0}}})["blocks"],
              json::array());
    EXPECT_NE(ErrorOf("OcclusionSegment",
                      {{"from_point", {0, 0, 0}}, {"to_point", {3, 0, 0}}, {"hit_distances", {"near"}}})
                  .find("type must be number"),
              std::string::npos);

    struct Shadow {
        bool on_slide_face, is_gate, of_emitter, shadows;
    };
    // The gate question comes first: a gate hit shadows unless it is on the slide face, even if it
    // belongs to the emitter, as the last row shows. Any other hit shadows unless it is the
    // emitter itself, and there the slide face plays no part.
    const Shadow shadows[] = {{false, true, false, true},   // a gate hit off the slide face
                              {true, true, false, false},   // through the slide face
                              {false, false, true, false},  // the emitter itself
                              {true, false, false, true},   // anything else
                              {false, true, true, true}};
    for (const Shadow& s : shadows) {
        EXPECT_EQ(
            Call("OccluderShadowsBeam",
                 {{"on_slide_face", s.on_slide_face}, {"is_gate", s.is_gate}, {"of_emitter", s.of_emitter}}),
            json({{"shadows", s.shadows}}))
            << s.on_slide_face << s.is_gate << s.of_emitter;
    }
    // The number 0 is no boolean. The other two keys are absent as well, so on_slide_face is the
    // first one read.
    EXPECT_NE(ErrorOf("OccluderShadowsBeam", {{"on_slide_face", 0}}).find("type must be boolean"),
              std::string::npos);
}

// Takes the shared fixture as it is; the class of its own gives these tests their own suite name.
class LotL18GateBox : public testing::SmallGeneratorsTest {};

TEST_F(LotL18GateBox, FittedToTheBeam) {
    const json beam = {{"throw_ratio", 0.5}, {"aspect", 0.5625}, {"offset_h", 0.1}, {"offset_v", -0.2}};
    // The other sizes are multiples of the scale: 0.1 x 0.5625 = 0.05625 high, 0.1 x 0.5 = 0.05
    // deep, and the offsets 0.1 x 0.1 = 0.01 and 0.1 x -0.2 = -0.02.
    ExpectParityAnswer(Call("ProjectionGateBox", beam),
                       {{"scale", 0.1},
                        {"width", 0.1},
                        {"height", 0.05625},
                        {"depth", 0.05},
                        {"offset_right", 0.01},
                        {"offset_up", -0.02}},
                       "metres");
    json centimetres = beam;
    // Giving the clearance switches the answer to centimetres: 5 / 0.5 = 10, the same box as the
    // 0.1 m above, with a depth equal to the clearance.
    centimetres["lamp_clearance"] = 5;
    ExpectParityAnswer(Call("ProjectionGateBox", centimetres),
                       {{"scale", 10},
                        {"width", 10},
                        {"height", 5.625},
                        {"depth", 5},
                        {"offset_right", 1},
                        {"offset_up", -2}},
                       "the clearance's centimetres");
    // A long throw: g = 5 / ratio.
    const json tele = {{"throw_ratio", 4}, {"aspect", 1}, {"offset_h", 0}, {"offset_v", 0}};
    // 5 / 4 would be 1.25 cm, but the scale stays at 10 cm, or 0.1 m. Only the depth follows the
    // ratio: 0.1 x 4 = 0.4.
    ExpectParityAnswer(Call("ProjectionGateBox", tele),
                       {{"scale", 0.1},
                        {"width", 0.1},
                        {"height", 0.1},
                        {"depth", 0.4},
                        {"offset_right", 0},
                        {"offset_up", 0}},
                       "a ratio above 0.5 keeps the smallest box");
    // Another clearance is refused before any other key is read.
    EXPECT_EQ(ErrorOf("ProjectionGateBox", {{"lamp_clearance", 4}}),
              "ProjectionGateBox: the C4D gate clearance is 5 cm");
    // The clearance is compared without a usable tolerance: even 5.000001 is refused.
    EXPECT_EQ(ErrorOf("ProjectionGateBox", {{"lamp_clearance", 5.000001}}),
              "ProjectionGateBox: the C4D gate clearance is 5 cm");
    EXPECT_NE(ErrorOf("ProjectionGateBox", {{"lamp_clearance", "5"}}).find("type must be number"),
              std::string::npos);
    // 5 is accepted, and of the four beam keys, which are all absent, offset_v is the first one
    // asked for.
    EXPECT_NE(ErrorOf("ProjectionGateBox", {{"lamp_clearance", 5}}).find("key 'offset_v' not found"),
              std::string::npos);
}

class LotL18Scenes : public testing::SceneFilesTest {};

TEST_F(LotL18Scenes, ARelativeScenePathIsTakenFromTheCasesFolder) {
    AddProjector(Vector(0, 0, 300));
    Settle();
    const std::string path = Save("venue.json");
    // Counted before the first description, so a document left open by any of the loads below
    // shows at the end.
    const Int32 open = GetDocumentCount();
    // The description made through the full path serves as the expected answer. The answer repeats
    // the path as it was given, so that one entry is replaced before the comparison.
    json relative = OcclusionScene(path);
    relative["path"] = "venue.json";
    {
        // Relative paths are taken from the folder of this cases file only while the object lives,
        // so the braces keep the setting from outlasting these two calls.
        const ScopedParityCasesFolder folder(PathOf("cases.json"));
        EXPECT_EQ(Call("OcclusionScene", {{"path", "venue.json"}}), relative);
        // The error shows the full path, which proves that the name was joined to the folder
        // before the load was tried.
        EXPECT_EQ(ErrorOf("OcclusionScene", {{"path", "missing.json"}}),
                  "cannot load " + PathOf("missing.json"));
    }
    // The count must be the same after the loads that worked and the one that failed.
    ExpectDocumentsKept(open);
}

}  // namespace
}  // namespace cinema
