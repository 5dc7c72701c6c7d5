/*
 * Feeds JSON cases to RecalculateOptics and checks the answer: its keys, the relations between its
 * numbers, and what happens when a step fails. Case builds a complete input that a test then
 * alters, and Recalculate runs it with either the real update function or a stub that forces a
 * rare outcome. The lens-loss preference, the injected lens relations and the stored preference
 * data are shared beyond a single call, so the failure test checks that they are back as they
 * were. The last test drives the scratch runner directly, without the JSON layer.
 */
#include "projector/optics/recalculate_optics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/document.h"
#include "host/world.h"
#include "optics_test_fixture.h"
#include "preferences.h"

namespace cinema {
namespace {

using nlohmann::json;

// The catalogue flag turns the projector id, both database flags and the selected lens on or off
// together. A distance of 4.5 at a width of 3.0 gives a ratio of 1.5, which lies inside lens 104's
// 1.2 to 2.0 and below lens 106's 1.8. The cover count and loss checks rest on these numbers.
json Case(bool catalogue, const char* mode, bool target_drag) {
    json context = {{"relations", json::array({{{"IdProjector", 4},
                                                {"IdLens", 104},
                                                {"CommercialRatioMin", 1.2},
                                                {"CommercialRatioMax", 2.0},
                                                {"LuminosityLossW", 10},
                                                {"LuminosityLossT", 20}},
                                               {{"IdProjector", 4},
                                                {"IdLens", 106},
                                                {"CommercialRatioMin", 1.8},
                                                {"CommercialRatioMax", 3.0}}})},
                    {"id_projector", catalogue ? 4 : 0},
                    {"db_mode", catalogue},
                    {"has_db_data", catalogue},
                    {"lumens", 6000},
                    {"selected_lens_id", catalogue ? 104 : 0},
                    {"lens_locked", false},
                    {"use_formula_range", false},
                    {"custom_tr_min", 0.8},
                    {"custom_tr_max", 2.0},
                    {"matrix_h", 1920},
                    {"matrix_v", 1200},
                    {"built_lens_id", 104},
                    {"lens_loss_preference", true}};
    json inputs = {{"mode", mode},
                   {"sw_m", 3.0},
                   {"sw_request_m", 3.0},
                   {"l_m", 4.5},
                   {"pixel_mm", 1.5},
                   {"lux", 200},
                   {"throw_ratio", 1.5},
                   {"scene_dist_m", 0.0},
                   {"target_drag", target_drag},
                   {"previous_lens_count", 2}};
    return {{"context", context}, {"inputs", inputs}};
}

// Exceptions pass straight through to the test, which is how the failure tests see them.
json Recalculate(const json& input, OpticsUpdateFunction update = &UpdateProjectorOptics) {
    json out;
    RecalculateOptics(out, input, update);
    return out;
}

class RecalculateOpticsTest : public testing::OpticsObjectTest {};

TEST_F(RecalculateOpticsTest, ACustomCaseAnswersTheCalculationBlock) {
    const json out = Recalculate(Case(false, "L", false));
    // The exact count together with the key list below shows that the answer holds these 23 keys
    // and no others.
    EXPECT_EQ(out.size(), 23u);
    for (const char* key : {"sw_m",
                            "l_m",
                            "throw_ratio",
                            "pixel_mm",
                            "lux",
                            "height_m",
                            "sw_wanted_m",
                            "l_needed_m",
                            "pixel_request_mm",
                            "lux_request",
                            "store_sw_request",
                            "sw_request_m",
                            "tr_min",
                            "tr_max",
                            "tr_range_trusted",
                            "dist_low_m",
                            "dist_high_m",
                            "lumens_out",
                            "lens_loss_percent",
                            "lens_count",
                            "status",
                            "display_h",
                            "display_v"}) {
        EXPECT_TRUE(out.contains(key)) << key;
    }
    EXPECT_DOUBLE_EQ(out["l_m"].get<double>(), 4.5);
    // The distance is the fixed quantity in this mode, so the solved width times the ratio has to
    // lead back to it.
    EXPECT_DOUBLE_EQ(out["sw_m"].get<double>() * out["throw_ratio"].get<double>(), 4.5);
    // Height follows the matrix aspect, 1200 / 1920 = 0.625: an image 3 m wide is 1.875 m high.
    EXPECT_DOUBLE_EQ(out["height_m"].get<double>(), out["sw_m"].get<double>() * 1200.0 / 1920.0);
    EXPECT_EQ(out["status"], "Feasible");
    EXPECT_EQ(out["display_h"], 1920);
    EXPECT_EQ(out["display_v"], 1200);
    // JSON numbers compare by value, so a floating-point -1.0 would pass the next check; the type
    // needs its own. The input's previous count of 2 must not come back as the answer.
    EXPECT_TRUE(out["lens_count"].is_number_integer());
    EXPECT_EQ(out["lens_count"], -1);          // custom: no cover count written
    EXPECT_EQ(out["lens_loss_percent"], 0.0);  // custom: whatever the preference
    // The throw-distance mode stores the solved width as the request.
    EXPECT_TRUE(out["store_sw_request"].get<bool>());
    EXPECT_DOUBLE_EQ(out["sw_request_m"].get<double>(), out["sw_m"].get<double>());
    const double sw = out["sw_m"].get<double>();
    // Light output is image area times illuminance. At a width of 3 m and 200 lux that is 0.625 *
    // 9 * 200 = 1125 lumens.
    EXPECT_DOUBLE_EQ(out["lumens_out"].get<double>(), 1200.0 / 1920.0 * sw * sw * out["lux"].get<double>());
    // Both ratio limits are the distance limits divided by the solved width, so the two pairs have
    // to stay consistent.
    EXPECT_DOUBLE_EQ(out["tr_min"].get<double>(), out["dist_low_m"].get<double>() / sw);
    EXPECT_DOUBLE_EQ(out["tr_max"].get<double>(), out["dist_high_m"].get<double>() / sw);
}

TEST_F(RecalculateOpticsTest, ProbesTellWhatTheUpdateWrites) {
    // Outside the throw-distance mode a target drag stores no request, whatever was asked.
    for (const char* mode : {"SW", "Pixel", "Lux"}) {
        const json out = Recalculate(Case(false, mode, true));
        EXPECT_FALSE(out["store_sw_request"].get<bool>()) << mode;
        // The input asks for a width of 3.0, but when nothing is stored the answer is 0 and not an
        // echo of that request.
        EXPECT_EQ(out["sw_request_m"], 0.0) << mode;
    }
    // Same mode as the first case above but without the drag, which shows that the drag is what
    // suppresses the request.
    const json typed = Recalculate(Case(false, "SW", false));
    EXPECT_TRUE(typed["store_sw_request"].get<bool>());

    // An unlocked catalogue case writes its cover count; a locked one does not.
    json catalogue = Case(true, "L", false);
    const json unlocked = Recalculate(catalogue);
    EXPECT_EQ(unlocked["lens_count"], 1);  // ratio 1.5 inside 1.2..2.0 only
    catalogue["context"]["lens_locked"] = true;
    EXPECT_EQ(Recalculate(catalogue)["lens_count"], -1);
}

TEST_F(RecalculateOpticsTest, LightOutputAndLensLoss) {
    json catalogue = Case(true, "L", false);
    const json with_loss = Recalculate(catalogue);
    const double tr = with_loss["throw_ratio"].get<double>();
    // The loss runs linearly from 10 percent at ratio 1.2 to 20 percent at 2.0, a span of 0.8. A
    // ratio of 1.5 gives 10 + 10 * 0.3 / 0.8 = 13.75 percent.
    EXPECT_DOUBLE_EQ(with_loss["lens_loss_percent"].get<double>(), 10.0 + 10.0 * (tr - 1.2) / 0.8);
    catalogue["context"]["lens_loss_preference"] = false;
    EXPECT_EQ(Recalculate(catalogue)["lens_loss_percent"], 0.0);

    json dark = Case(false, "L", false);
    dark["context"]["lumens"] = 0;
    EXPECT_EQ(Recalculate(dark)["lumens_out"], 0.0);

    // A matrix width of 0 counts as 1.
    json narrow = Case(false, "L", false);
    narrow["context"]["matrix_h"] = 0;
    const json out = Recalculate(narrow);
    const double sw = out["sw_m"].get<double>();
    // The aspect factor is 1200 / 1 here, where the usual matrix gives 1200 / 1920.
    EXPECT_DOUBLE_EQ(out["lumens_out"].get<double>(), 1200.0 * sw * sw * out["lux"].get<double>());
}

TEST_F(RecalculateOpticsTest, StatusTokens) {
    // Lookup goes from display text to token and is exact. A token that differs from its text,
    // such as "OutOfRange", is therefore not accepted as input, nor is a text in another case or
    // an empty one.
    const struct {
        const char* text;
        const char* token;
    } cases[] = {{"Feasible", "Feasible"}, {"Out of range", "OutOfRange"},
                 {"Unknown", "Unknown"},   {"OutOfRange", "?"},
                 {"feasible", "?"},        {"", "?"}};
    for (const auto& c : cases) EXPECT_STREQ(CalcStatusToken(String(c.text)), c.token) << c.text;
}

// Writes only a calculation block and a zero width (tests the answer's guards).
void ZeroWidthUpdate(BaseObject* object, const ResolvedProjector*, bool) {
    BaseContainer* bc = object->GetDataInstance();
    bc->SetData(kProjectorCalcBlock, GeData(kCalcBlockDataTypeId, CalcBlockData{}));
    bc->SetFloat(kProjectorScreenWidth, 0.0);
    bc->SetFloat(kProjectorShortestThrow, 100.0);
    // Distances in the container are a hundredth of a metre per unit, so this 200 has to appear as
    // 2.0 in the answer.
    bc->SetFloat(kProjectorLongestThrow, 200.0);
    bc->SetString(kProjectorStatusText, String("Maybe"));
}

// Leaves the container without a calculation block whatever was there before, which brings on the
// "no calc block written" error.
void NoBlockUpdate(BaseObject* object, const ResolvedProjector*, bool) {
    object->GetDataInstance()->RemoveData(kProjectorCalcBlock);
}

TEST_F(RecalculateOpticsTest, AZeroWidthHasNoRatiosAndAnUnknownStatusIsAQuestionMark) {
    const json out = Recalculate(Case(false, "L", false), &ZeroWidthUpdate);
    // Dividing the distance limits by a width of 0 would give infinity; the answer has to hold 0
    // instead, while the distances themselves are still reported.
    EXPECT_EQ(out["tr_min"], 0.0);
    EXPECT_EQ(out["tr_max"], 0.0);
    EXPECT_EQ(out["dist_high_m"], 2.0);
    EXPECT_EQ(out["status"], "?");
}

TEST_F(RecalculateOpticsTest, FailuresPutBackTheLensLossAndTheRelations) {
    // The preference has to start as false because the case asks for true. Otherwise a value left
    // behind by a failed run could not be told from the original.
    ASSERT_FALSE(ProjectorPreferences::LensLossPreference());
    const auto stored = GetWorldPluginData(kPreferencesId);
    // The failure is armed immediately before the run, since it strikes the next allocation
    // whoever makes it. Only runtime_error is caught, so a JSON reading error would not be
    // mistaken for the expected one. The three checks afterwards cover the preference, the
    // relations and the stored data.
    const auto expect_error = [&](const char* message, auto&& arrange, OpticsUpdateFunction update) {
        arrange();
        try {
            Recalculate(Case(true, "L", false), update);
            ADD_FAILURE() << message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_FALSE(ProjectorPreferences::LensLossPreference()) << message;
        EXPECT_EQ(InjectedOpticsRelations(), nullptr) << message;
        EXPECT_EQ(GetWorldPluginData(kPreferencesId), stored) << message;
    };
    expect_error(
        "cannot allocate a projector", [] { FailNextObjectAllocations(1); }, &UpdateProjectorOptics);
    expect_error(
        "cannot allocate a projector", [] { FailNextDocumentAllocations(1); }, &UpdateProjectorOptics);
    // The probe run fails after the first one succeeded.
    expect_error(
        "cannot allocate a projector", [] { FailNextDocumentAllocations(0); },
        [](BaseObject* op, const ResolvedProjector* record, bool drag) {
            // The real update runs first so that the main run completes; the failure armed after
            // it then hits the object allocated for the probe run.
            UpdateProjectorOptics(op, record, drag);
            FailNextObjectAllocations(1);
        });
    expect_error(
        "no calc block written", [] {}, &NoBlockUpdate);
    // Clears a failure that may still be armed, as it would otherwise strike an allocation in a
    // later test.
    FailNextObjectAllocations(0);
}

// A missing key and a number in place of a flag both throw from the JSON library. The relations
// must still be unset afterwards, so a bad input leaves nothing injected.
TEST_F(RecalculateOpticsTest, ReadingErrorsComeFirst) {
    json input = Case(false, "L", false);
    input["inputs"].erase("target_drag");
    EXPECT_THROW(Recalculate(input), json::out_of_range);
    input = Case(false, "L", false);
    input["context"]["lens_loss_preference"] = 1;
    EXPECT_THROW(Recalculate(input), json::type_error);
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
}

TEST_F(RecalculateOpticsTest, ScratchRunsKeepTheInitialParametersTheyAreNotGiven) {
    OpticsCase optics_case;
    const bool drag = false;
    // The runner keeps the addresses of the case and the drag flag, so both locals have to outlive
    // it.
    const ScratchOpticsRunner runner{&optics_case, &drag};
    BaseContainer in;
    in.SetFloat(kProjectorThrowDistance, 321.0);
    BaseContainer out;
    // A marker entry that is in neither the input nor a projector; it would survive if the result
    // were merged into the old container.
    out.SetInt32(123456, 1);
    runner.Run(in, out);
    EXPECT_FALSE(out.Contains(123456));  // replaced whole
    EXPECT_EQ(out.GetFloat(kProjectorThrowDistance), 321.0);
    EXPECT_EQ(out.GetInt32(kProjectorKind), kCustomProjector);  // from the projector's initialisation
    EXPECT_TRUE(out.Contains(kProjectorCalcBlock));
}

}  // namespace
}  // namespace cinema
