#include "projector/optics/tr_scale_recalc.h"

#include <gtest/gtest.h>

#include "host/document.h"
#include "optics_test_fixture.h"
#include "preferences.h"

namespace cinema {
namespace {

using nlohmann::json;

json Context(bool locked) {
    return {{"relations", json::array({{{"IdProjector", 4},
                                        {"IdLens", 104},
                                        {"CommercialRatioMin", 1.2},
                                        {"CommercialRatioMax", 2.0},
                                        {"IsDefault", 1}},
                                       {{"IdProjector", 4},
                                        {"IdLens", 106},
                                        {"CommercialRatioMin", 1.4},
                                        {"CommercialRatioMax", 3.0}}})},
            {"id_projector", 4},
            {"db_mode", true},
            {"has_db_data", true},
            {"pixel_scale", 1},
            {"lumens", 10000.0},
            {"selected_lens_id", 104},
            {"built_lens_id", 104},
            {"lens_locked", locked},
            {"use_formula_range", false},
            {"custom_tr_min", 0.0},
            {"custom_tr_max", 0.0},
            {"matrix_h", 1920},
            {"matrix_v", 1080}};
}

json Inputs(double tr, int previous = -1) {
    return {{"mode", "L"},       {"sw_m", 4.0},         {"sw_request_m", 4.0},
            {"l_m", 4.0 * tr},   {"pixel_mm", 2.0},     {"lux", 300.0},
            {"throw_ratio", tr}, {"scene_dist_m", 6.0}, {"previous_lens_count", previous}};
}

class TrScaleRecalcTest : public testing::OpticsObjectTest {};

TEST_F(TrScaleRecalcTest, CoverageOfTheThrowRatio) {
    const json two = RecalcTrScaleJson(Context(false), Inputs(1.5));
    EXPECT_DOUBLE_EQ(two["tr"].get<double>(), 1.5);
    EXPECT_EQ(two["lens"], 104);
    EXPECT_EQ(two["count"], 2);
    EXPECT_EQ(two["wire"], "Several");
    EXPECT_TRUE(two["mounted"].get<bool>());
    const json& scale = two["scale"];
    EXPECT_EQ(scale["bands"].size(), 2u);
    EXPECT_EQ(scale["bands"][0].size(), 6u);
    EXPECT_TRUE(scale["bands"][0][5].is_number_integer());
    EXPECT_EQ(scale["editable"], 1);
    EXPECT_DOUBLE_EQ(scale["tr"].get<double>(), 1.5);
    EXPECT_TRUE(scale.contains("min") && scale.contains("max") && scale["lens_name"].is_string());

    const json one = RecalcTrScaleJson(Context(false), Inputs(1.3));
    EXPECT_DOUBLE_EQ(one["tr"].get<double>(), 1.3) << one;
    EXPECT_EQ(one["count"], 1) << one;
    EXPECT_EQ(one["wire"], "One");
}

TEST_F(TrScaleRecalcTest, ALockedLensIsMountedWhateverTheCount) {
    // Locked: the update writes no count, so the case's empty text stays: -1, "None", mounted.
    const json locked = RecalcTrScaleJson(Context(true), Inputs(5.0));
    EXPECT_EQ(locked["count"], -1);
    EXPECT_EQ(locked["wire"], "None");
    EXPECT_TRUE(locked["mounted"].get<bool>());
    const json kept = RecalcTrScaleJson(Context(true), Inputs(5.0, 0));
    EXPECT_EQ(kept["count"], 0);
    EXPECT_TRUE(kept["mounted"].get<bool>());
}

TEST_F(TrScaleRecalcTest, FailuresPutBackTheLensLoss) {
    const testing::PreferencesScope on({{kPrefLensLoss, 1.0}});
    ASSERT_TRUE(ProjectorPreferences::LensLossPreference());
    const auto expect_error = [&](const char* message, OpticsUpdateFunction update) {
        try {
            RecalcTrScaleJson(Context(false), Inputs(1.5), update);
            ADD_FAILURE() << message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_TRUE(ProjectorPreferences::LensLossPreference()) << message;
        EXPECT_EQ(InjectedOpticsRelations(), nullptr) << message;
    };
    FailNextObjectAllocations(1);
    expect_error("cannot allocate a projector", &UpdateProjectorOptics);
    expect_error("no TR scale written", [](BaseObject* op, const ResolvedProjector*, bool) {
        op->GetDataInstance()->RemoveData(kProjectorTrScale);
    });
    // During the call the lens loss is off.
    expect_error("no TR scale written", [](BaseObject* op, const ResolvedProjector*, bool) {
        EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
        op->GetDataInstance()->RemoveData(kProjectorTrScale);
    });
}

}  // namespace
}  // namespace cinema
