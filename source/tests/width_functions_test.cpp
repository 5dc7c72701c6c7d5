/*
 * Checks the functions that turn a throw distance, a typed width or an illuminance into projector
 * parameters, using a custom projector with throw ratios 1 to 2. One route goes through JSON,
 * where lengths are metres; the other edits a parameter container directly, where they are scene
 * units, 100 to the metre. CustomContext feeds both: the JSON tests pass it on whole, and
 * CustomParameters first reads it into a container and then sets fixed values over it. The tests
 * also cover refused input, missing keys and failed allocations, and what must be unchanged
 * afterwards.
 */
#include "projector/optics/width_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "host/document.h"
#include "optics_case_json.h"
#include "optics_test_fixture.h"
#include "preferences.h"

namespace cinema {
namespace {

using nlohmann::json;

// Range 1..2, 1920 x 1080, lens loss asked for (a custom case applies none).
json CustomContext() {
    // The shared custom case is the base; the members set below replace whatever it holds under
    // the same keys.
    json context = testing::CustomCaseContext();
    context["relations"] = nullptr;
    context["custom_tr_min"] = 1.0;
    context["custom_tr_max"] = 2.0;
    context["matrix_v"] = 1080;
    context["lens_loss_preference"] = true;
    return context;
}

// The lengths agree with each other: 4.5 m over 3.0 m is the throw ratio 1.5.
json Inputs(const char* mode) {
    return {{"mode", mode},    {"sw_m", 3.0}, {"sw_request_m", 3.0}, {"l_m", 4.5},
            {"pixel_mm", 1.5}, {"lux", 200},  {"throw_ratio", 1.5},  {"scene_dist_m", 0.0}};
}

// A custom projector's parameters: range 1..2, width 300, distance 450, throw ratio 1.5.
BaseContainer CustomParameters(Int32 mode) {
    // The context is read first, because the values set below have to win over those it brings.
    // The width request 123 equals neither the width 300 nor a width that a test asks for, so a
    // changed request shows up.
    OpticsCase c;
    ReadOpticsContextJson(CustomContext(), c);
    BaseContainer bc = c.parameters;
    bc.SetInt32(kProjectorCalcMode, mode);
    bc.SetFloat(kProjectorScreenWidth, 300.0);
    bc.SetFloat(kProjectorThrowDistance, 450.0);
    bc.SetFloat(kProjectorThrowRatio, 1.5);
    bc.SetFloat(kProjectorPixelSize, 1.0);
    bc.SetFloat(kProjectorIlluminance, 100.0);
    bc.SetFloat(kProjectorWidthRequest, 123.0);
    return bc;
}

class WidthFunctionsTest : public testing::OpticsObjectTest {};

TEST_F(WidthFunctionsTest, TopLevelModeAndDistanceWinOverTheInputs) {
    OpticsCase c;
    // Mode and distance are given twice here. "Lux" beats "SW" and is stored as mode 4, and 7.0 m
    // beats 4.5 m and becomes 700, while the width still comes from the inputs as 300.
    ApplyOpticsCaseJson(
        {{"context", CustomContext()}, {"inputs", Inputs("SW")}, {"mode", "Lux"}, {"l_m", 7.0}}, c);
    EXPECT_EQ(c.parameters.GetInt32(kProjectorCalcMode), 4);
    EXPECT_DOUBLE_EQ(c.parameters.GetFloat(kProjectorThrowDistance), 700.0);
    EXPECT_DOUBLE_EQ(c.parameters.GetFloat(kProjectorScreenWidth), 300.0);
    OpticsCase bare;
    ApplyOpticsCaseJson({{"context", CustomContext()}}, bare);  // "inputs" is optional
    EXPECT_FALSE(bare.parameters.Contains(kProjectorCalcMode));
    OpticsCase none;
    // A missing context surfaces as the JSON library's own error, while an unknown mode name below
    // is a std::runtime_error. The library's exceptions do not derive from that type, so the two
    // checks cannot stand in for each other.
    EXPECT_THROW(ApplyOpticsCaseJson({{"inputs", Inputs("SW")}}, none), json::out_of_range);
    OpticsCase bad;
    EXPECT_THROW(ApplyOpticsCaseJson({{"context", CustomContext()}, {"mode", "X"}}, bad), std::runtime_error);
}

TEST_F(WidthFunctionsTest, ATypedWidthIsAppliedOrChangesNothing) {
    for (const Float requested : {0.0, -5.0}) {
        BaseContainer bc = CustomParameters(1);
        // The whole container is compared with this copy, so a refused width may not touch the
        // request either.
        const BaseContainer before = bc;
        EXPECT_FALSE(ApplyScreenWidthInputOnObject(bc, nullptr, requested, 0.0));
        EXPECT_TRUE(bc == before) << requested;
    }
    BaseContainer bc = CustomParameters(1);
    // 600 / 400 is 1.5 and lies within 1..2, so the width is taken as typed.
    ASSERT_TRUE(ApplyScreenWidthInputOnObject(bc, nullptr, 400.0, 600.0));
    EXPECT_EQ(bc.GetFloat(kProjectorWidthRequest), 400.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorScreenWidth), 400.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorThrowRatio), 1.5);  // 600 / 400
    // Beyond the range at the scene distance the width is clamped: 600 / 2 at the widest.
    BaseContainer wide = CustomParameters(1);
    ASSERT_TRUE(ApplyScreenWidthInputOnObject(wide, nullptr, 1000.0, 600.0));
    // The request keeps the typed 1000 although the applied width is limited; the two parameters
    // are meant to differ here.
    EXPECT_EQ(wide.GetFloat(kProjectorWidthRequest), 1000.0);
    EXPECT_NEAR(wide.GetFloat(kProjectorScreenWidth), 600.0, 1e-9);
    // At distance 600 the ratios 1..2 admit widths from 600 / 2 = 300 to 600 / 1 = 600, so 1000
    // comes back as 600 and 100 as 300. A distance of 0 gives no such range, and the width passes
    // through unchanged.
    EXPECT_NEAR(ClampScreenWidthToThrowOnObject(CustomParameters(1), nullptr, 1000.0, 600.0), 600.0, 1e-9);
    EXPECT_NEAR(ClampScreenWidthToThrowOnObject(CustomParameters(1), nullptr, 100.0, 600.0), 300.0, 1e-9);
    EXPECT_EQ(ClampScreenWidthToThrowOnObject(CustomParameters(1), nullptr, 400.0, 0.0), 400.0);
    // A custom projector has no lens gaps.
    EXPECT_EQ(SnapScreenWidthOutOfLensGapOnObject(CustomParameters(1), nullptr, 1000.0, 600.0), 1000.0);
}

TEST_F(WidthFunctionsTest, AMovedTarget) {
    // In distance mode (2) a moved target must leave the container exactly as it was; in width
    // mode (1) the throw distance follows the target.
    BaseContainer distance_mode = CustomParameters(2);
    const BaseContainer before = distance_mode;
    ResyncOpticsToTargetOnObject(distance_mode, nullptr, 600.0);
    EXPECT_TRUE(distance_mode == before);

    BaseContainer width_mode = CustomParameters(1);
    ResyncOpticsToTargetOnObject(width_mode, nullptr, 600.0);
    EXPECT_DOUBLE_EQ(width_mode.GetFloat(kProjectorThrowDistance), 600.0);
    // Only the relation is checked, distance over width equal to the stored ratio, whichever of
    // width and ratio was adapted.
    EXPECT_DOUBLE_EQ(
        width_mode.GetFloat(kProjectorThrowDistance) / width_mode.GetFloat(kProjectorScreenWidth),
        width_mode.GetFloat(kProjectorThrowRatio));
    EXPECT_EQ(width_mode.GetFloat(kProjectorPixelSize), 1.0);  // no catalogue record: kept
}

TEST_F(WidthFunctionsTest, OpticsFromADistance) {
    BaseContainer with_ratio;
    // The width 200 fits both the given 2.0 m and 3.0 m / 1.5, so the inputs do not contradict
    // each other.
    ApplyOpticsFromDistanceJson({{"mode", "L"}, {"sw_m", 2.0}, {"throw_ratio", 1.5}, {"dist_m", 3.0}},
                                with_ratio, false);
    EXPECT_DOUBLE_EQ(with_ratio.GetFloat(kProjectorThrowDistance), 300.0);
    EXPECT_DOUBLE_EQ(with_ratio.GetFloat(kProjectorScreenWidth), 200.0);
    EXPECT_DOUBLE_EQ(with_ratio.GetFloat(kProjectorSceneDistance), 300.0);

    // Without a throw ratio "throw_ratio" is never read; the distance mode leaves the sentinel.
    BaseContainer without;
    // The text "x" would raise a type error if it were read as a number, so the call returning at
    // all is part of the check.
    ApplyOpticsFromDistanceJson({{"mode", "L"}, {"sw_m", 2.0}, {"throw_ratio", "x"}, {"dist_m", 3.0}},
                                without, true);
    EXPECT_EQ(without.GetFloat(kProjectorThrowRatio), -3.0);
    EXPECT_DOUBLE_EQ(without.GetFloat(kProjectorThrowDistance), 300.0);
    BaseContainer width_mode;
    // Width mode derives the ratio, 3.0 / 2.0 = 1.5, and leaves the distance at its sentinel, the
    // reverse of the distance mode above.
    ApplyOpticsFromDistanceJson({{"mode", "SW"}, {"sw_m", 2.0}, {"dist_m", 3.0}}, width_mode, true);
    EXPECT_DOUBLE_EQ(width_mode.GetFloat(kProjectorThrowRatio), 1.5);
    EXPECT_EQ(width_mode.GetFloat(kProjectorThrowDistance), -5.0);
    // Too short a distance: the sentinels stay.
    BaseContainer near;
    ApplyOpticsFromDistanceJson({{"mode", "SW"}, {"sw_m", 2.0}, {"dist_m", 0.000001}}, near, true);
    EXPECT_EQ(near.GetFloat(kProjectorSceneDistance), -9.0);
    // Both "throw_ratio" and "dist_m" are absent, so this shows that a missing key raises, not
    // which one is read first.
    EXPECT_THROW(ApplyOpticsFromDistanceJson({{"mode", "SW"}, {"sw_m", 2.0}}, near, false),
                 json::out_of_range);
}

TEST_F(WidthFunctionsTest, TheWidthForAnIlluminance) {
    json input = {{"context", CustomContext()}, {"inputs", Inputs("Lux")}};  // no "target_drag"
    input["inputs"]["lux"] = 500;
    json out;
    ScreenWidthForLux(out, input);
    // The answer holds exactly the two members read below. Solving the formula for 500 lux gives w
    // = sqrt(6000 / (500 x 0.5625)), about 4.62 m.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out["lux"], 500.0);
    // 6000 lm over w x w x 1080 / 1920 square metres.
    const double w = out["sw_wanted_m"].get<double>();
    EXPECT_NEAR(6000.0 / (w * w * 1080.0 / 1920.0), 500.0, 1e-6);

    // The context asks for lens loss while the preference is off. The same checks at the end show
    // that the failing calls leave neither the preference nor injected relations behind.
    ASSERT_FALSE(ProjectorPreferences::LensLossPreference());
    FailNextObjectAllocations(1);
    EXPECT_THROW(ScreenWidthForLux(out, input), std::runtime_error);
    FailNextDocumentAllocations(1);
    EXPECT_THROW(ScreenWidthForLux(out, input), std::runtime_error);
    try {
        // The callback stands in for the solving step and removes the calculation block, so
        // reading the result back has to fail.
        ScreenWidthForLux(out, input, [](BaseObject* op, const ResolvedProjector*, bool) {
            op->GetDataInstance()->RemoveData(kProjectorCalcBlock);
        });
        // Reached only when nothing was thrown; without it a call that succeeds would pass the
        // test unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no calc block written");
    }
    EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
}

}  // namespace
}  // namespace cinema
