// Lot "L2": the optics functions on optics cases, scratch parameters and scratch projectors; dispatch, the
// reading order of the inputs, the lens-loss answer and relations put back on every way out, and the scratch
// documents' life.
#include "function_catalogue/lot_l2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "host/document.h"
#include "host/jobs.h"
#include "host/world.h"
#include "lot_call.h"
#include "optics_case_json.h"
#include "optics_test_fixture.h"
#include "parity_cases_checks.h"
#include "preferences.h"
#include "projector/optics/optics_update.h"
#include "scratch_folder.h"
#include "text_mutations.h"

namespace cinema {
namespace {

using nlohmann::json;

// Lets exceptions out; a call that raises unexpectedly therefore fails its test with the library's
// message.
json Call(const std::string& function, const json& input) {
    return ParityLotL2(function, input);
}

// Gives the error text, or "(no error)" when the call returns normally; the table of scope cases
// below relies on that second answer.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL2, function, input);
}

// Start of the text the JSON library gives for a missing key. The tests append the key name and "'
// not found", so they are tied to the library's wording.
const std::string kMissing = "[json.exception.out_of_range.403] key '";

// A catalogue projector with two lenses (1.2 to 2.0 with 10 % to 20 % loss, 2.5 to 3.0).
json CatalogueContext(bool lens_loss) {
    // The second lens keeps the losses of the plain row. The ratios leave a gap from 2.0 to 2.5
    // that no lens covers, which the snapping checks need.
    json lossy = testing::RelationRowJson(4, 104, 1.2, 2.0);
    lossy["LuminosityLossW"] = 10;
    lossy["LuminosityLossT"] = 20;
    json context = testing::CustomCaseContext();
    // Replaces these keys in the custom projector's context and leaves its other keys as they are.
    context.update({{"relations", json::array({lossy, testing::RelationRowJson(4, 106, 2.5, 3.0)})},
                    {"id_projector", 4},
                    {"db_mode", true},
                    {"has_db_data", true},
                    {"selected_lens_id", 104},
                    {"built_lens_id", 104},
                    {"custom_tr_max", 2.0},
                    {"lens_loss_preference", lens_loss}});
    return context;
}

// 3 m at 4.5 m in the distance mode.
json CaseInputs() {
    // The values agree with each other: 4.5 m over a width of 3 m is the throw ratio 1.5. That
    // ratio lies in the range of the first lens only.
    return {{"mode", "L"},          {"sw_m", 3.0},
            {"sw_request_m", 3.0},  {"l_m", 4.5},
            {"pixel_mm", 1.5},      {"lux", 200},
            {"throw_ratio", 1.5},   {"scene_dist_m", 0.0},
            {"target_drag", false}, {"previous_lens_count", -1}};
}

// The extra keys go beside "context" and "inputs", not into them. A "mode" given here therefore
// does not change the mode inside the inputs, and a test uses both at once to see which one
// counts.
json OpticsCaseInput(const json& extra = json::object(), bool lens_loss = false) {
    json input = {{"context", CatalogueContext(lens_loss)}, {"inputs", CaseInputs()}};
    // An empty pair of braces as the argument makes a null value, not an empty object, and update
    // would raise on null. The check lets callers write {} for no extra keys.
    if (extra.is_object()) input.update(extra);
    return input;
}

// Both losses are 10, so the loss is 10 % wherever the throw ratio falls between the two ends, and
// the expected widths need no interpolation.
json LuxInput(double aspect) {
    return {{"aspect_vh", aspect}, {"lumens", 4500},    {"apply_loss", false},   {"want_lux", 500},
            {"throw_ratio", 1.5},  {"scene_dist_m", 0}, {"commercial_min", 1.2}, {"commercial_max", 2.0},
            {"loss_w", 10},        {"loss_t", 10}};
}

// The width is fixed at 4 m, so the picture area is 16 times the aspect, in square metres.
json IlluminanceInput(double aspect, double lumens) {
    return {{"aspect_vh", aspect}, {"lumens_out", lumens}, {"sw_m", 4}};
}

// Gives each test exactly one document that stands for the user's and is active, so that scratch
// documents left behind by a call can be counted against it.
class LotL2Test : public testing::OpticsObjectTest {
protected:
    void SetUp() override {
        OpticsObjectTest::SetUp();
        maxon::SetMainThread();
        // Clears documents from earlier tests first; otherwise the expected count of one would not
        // hold.
        ResetDocuments();
        user_document_ = BaseDocument::Alloc();
        SetActiveDocument(user_document_);
    }
    void TearDown() override {
        // A failure that was armed but not used up stays pending, so both counters are cleared
        // here before they can hit the next test.
        FailNextDocumentAllocations(0);
        FailNextObjectAllocations(0);
        ResetDocuments();
        OpticsObjectTest::TearDown();
    }

    // No scratch document of a call stays listed, became active or left an object in the user's.
    void ExpectUserDocumentsKept(const std::string& label) const {
        // The one document is the user's own; a higher count means that a call left its scratch
        // document listed. The label tells which call it was, since this check serves many of
        // them.
        EXPECT_EQ(GetDocumentCount(), 1) << label;
        EXPECT_EQ(GetActiveDocument(), user_document_) << label;
        EXPECT_EQ(user_document_->GetFirstObject(), nullptr) << label;
    }

    BaseDocument* user_document_ = nullptr;
};

TEST(LotL2Table, StandsInTheLotTableBetweenL1AndL3) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L2");
    // Has to stop the test, because the lines below read through the pointer.
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL2);
    // Lot names are matched with their case.
    EXPECT_EQ(FindParityLot(lots, "l2"), nullptr);
    // The lookup returns a pointer into the table itself, so the neighbours can be reached by
    // stepping. This needs an entry on both sides of L2, and moving the lot in the table breaks
    // the test.
    EXPECT_STREQ((lot - 1)->name, "L1");
    EXPECT_STREQ((lot + 1)->name, "L3");
}

// The names differ from real ones by case, a trailing space or a cut end, so matching by prefix or
// without case would be noticed. The input is empty, yet the error is about the name, which is
// therefore checked before the input is read.
TEST(LotL2Dispatch, UnknownNamesAreRefusedWithTheirName) {
    for (const char* name :
         {"recalculateOptics", "RecalculateOptics ", "ScreenWidthForLu", "Recalculate", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("unknown function: ") + name);
    }
}

// These functions get an aspect instead of a matrix, and the rows follow as aspect times 1920:
// 0.5625 gives 1080 and 0.5 gives 960.
TEST_F(LotL2Test, TheLuxPairRunsOnA1920ColumnMatrix) {
    // 1080 rows: 9 m2 of picture make it 4 m wide; 5000 lm on 4 x 2.25 m.
    EXPECT_DOUBLE_EQ(Call("ScreenWidthForLux", LuxInput(0.5625)).get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(Call("IlluminanceOnImage", IlluminanceInput(0.5625, 5000)).get<double>(), 5000.0 / 9.0);
    // 960 rows: 4 x 2 m.
    EXPECT_DOUBLE_EQ(Call("IlluminanceOnImage", IlluminanceInput(0.5, 5000)).get<double>(), 625.0);
    // The lens loss of the case's relation counts when it asks for it: 4050 lm over 8.1 m2.
    json lossy = LuxInput(0.5);
    // 10 % off 4500 lm leaves 4050 lm, which at 500 lux light 8.1 m2. At aspect 0.5 the width is
    // the root of 16.2, about 4.02 m.
    lossy["apply_loss"] = true;
    EXPECT_DOUBLE_EQ(Call("ScreenWidthForLux", lossy).get<double>(), std::sqrt(8.1 / 0.5));

    // These aspects give about 639.94, 1080.02 and 0.000002 rows. Such a case is refused instead
    // of being rounded to a nearby matrix, which would change the picture area without notice.
    for (const double aspect : {0.3333, 0.56251, 1e-9}) {
        EXPECT_EQ(ErrorOf("ScreenWidthForLux", LuxInput(aspect)), "aspect not representable on a 1920 matrix")
            << aspect;
        // The lumens are left out on purpose: the aspect is judged before they are looked up, or
        // the error would name the missing key.
        EXPECT_EQ(ErrorOf("IlluminanceOnImage", {{"aspect_vh", aspect}}),
                  "aspect not representable on a 1920 matrix")
            << aspect;
    }
    // Rows beyond any matrix are read as the largest count, never cast out of range.
    EXPECT_TRUE(Call("IlluminanceOnImage", IlluminanceInput(1e12, 5000)).is_number());
    ExpectUserDocumentsKept("lux pair");
}

TEST_F(LotL2Test, NoLumensAnswersAtOnceOnlyForTheWidth) {
    // Nothing else is read and no scratch projector is made...
    FailNextDocumentAllocations(1);
    // The input lacks the keys from apply_loss onwards, so a read past the lumens would raise
    // here.
    EXPECT_EQ(Call("ScreenWidthForLux", {{"aspect_vh", 0.5625}, {"lumens", 0}}), 0.0);
    EXPECT_EQ(Call("ScreenWidthForLux", {{"aspect_vh", 0.5625}, {"lumens", -5}}), 0.0);
    // ...while the illuminance still evaluates its case (the failure is still pending for it).
    EXPECT_EQ(ErrorOf("IlluminanceOnImage", IlluminanceInput(0.5625, 0)), "cannot allocate a projector");
    // The armed failure was used up by the call before, so the same input now gets its projector.
    // With 0 lumens the answer is 100.0 and not 0.
    EXPECT_EQ(Call("IlluminanceOnImage", IlluminanceInput(0.5625, 0)), 100.0);
}

// When several keys are missing or wrong, the error names the one that is read first. These texts
// fix the reading order, so moving a read in a function changes which error a faulty case reports.
TEST_F(LotL2Test, InputsAreReadInTheirOrder) {
    EXPECT_EQ(ErrorOf("IlluminanceOnImage", json::object()), kMissing + "aspect_vh' not found");
    EXPECT_EQ(ErrorOf("IlluminanceOnImage", {{"aspect_vh", 0.5}}), kMissing + "lumens_out' not found");
    EXPECT_EQ(ErrorOf("ScreenWidthForLux", {{"aspect_vh", 0.5}, {"lumens", 1}}),
              kMissing + "apply_loss' not found");
    // The flag is read, and refused, before the later keys are looked up.
    EXPECT_EQ(ErrorOf("ScreenWidthForLux", {{"aspect_vh", 0.5}, {"lumens", 1}, {"apply_loss", 1}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
    // Starts from a complete input and takes out one key, so the error cannot come from another
    // gap.
    json no_loss_t = LuxInput(0.5625);
    no_loss_t.erase("loss_t");
    EXPECT_EQ(ErrorOf("ScreenWidthForLux", no_loss_t), kMissing + "loss_t' not found");

    // The second run does not need the throw ratio, the first does.
    EXPECT_EQ(ErrorOf("OpticsFromTargetDistance", {{"mode", "SW"}, {"sw_m", 4}, {"dist_m", 6}}),
              kMissing + "throw_ratio' not found");
    // throw_ratio is missing here as well, but the mode is checked before it and so decides the
    // error.
    EXPECT_EQ(ErrorOf("OpticsFromTargetDistance", {{"mode", "Width"}, {"sw_m", 4}, {"dist_m", 6}}),
              "unknown mode: Width");
    // has_quad_pixel_drive is also missing and not reported, because the wrong type of the earlier
    // flag ends the reading.
    EXPECT_EQ(ErrorOf("ProjectorPixelScale", {{"from_database", true}, {"quad_pixel_enabled", 1}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
    EXPECT_EQ(ErrorOf("EditThrowDistance", {{"measured", false}, {"requested_m", 4}}),
              kMissing + "current_dist_m' not found");
    // A position needs exactly three numbers. The short one is reported before the missing
    // requested_m.
    EXPECT_EQ(ErrorOf("LensMoveForDistance", {{"lens_pos", {0, 0}}, {"target_pos", {0, 1, 0}}}),
              "[x, y, z] expected, got [0,0]");
}

TEST_F(LotL2Test, OpticsCaseErrors) {
    EXPECT_EQ(ErrorOf("ResolveOpticsRange", {{"sw_m", 3}}), kMissing + "context' not found");
    // A flag must be a real boolean: 0 is refused instead of being read as false. Once the key is
    // erased the error changes to a missing key, so the flag has no default either.
    json number_flag = OpticsCaseInput({{"sw_m", 3}});
    number_flag["context"]["lens_loss_preference"] = 0;
    EXPECT_EQ(ErrorOf("ResolveOpticsRange", number_flag),
              "[json.exception.type_error.302] type must be boolean, but is number");
    number_flag["context"].erase("lens_loss_preference");
    EXPECT_EQ(ErrorOf("ResolveOpticsRange", number_flag), kMissing + "lens_loss_preference' not found");
    // A pixel scale of 2 contradicts a projector without database data. The case is refused
    // although its distance and width are fine.
    json doubled = OpticsCaseInput({{"throw_dist_m", 6}, {"requested_sw_m", 4}});
    doubled["context"]["pixel_scale"] = 2;
    doubled["context"]["has_db_data"] = false;
    EXPECT_EQ(ErrorOf("ClampScreenWidthToThrow", doubled),
              "C4D doubles the pixels of a loaded database record only");
    EXPECT_EQ(ErrorOf("SnapScreenWidthOutOfLensGap", OpticsCaseInput({{"mode", "px"}})), "unknown mode: px");
    EXPECT_EQ(ErrorOf("RecalculateOptics", {{"context", CatalogueContext(false)}}),
              kMissing + "inputs' not found");
}

TEST_F(LotL2Test, TheFiveCaseFunctions) {
    // The range runs from the lower end of the first lens to the upper end of the second. The gap
    // between 2.0 and 2.5 does not show in it, so a ratio inside this range may still have no
    // lens.
    EXPECT_EQ(Call("ResolveOpticsRange", OpticsCaseInput({{"sw_m", 3}})),
              (json{{"tr_min", 1.2}, {"tr_max", 3.0}, {"trusted", true}}));

    // The distance mode keeps the marker ratio: refused, null rather than zeros.
    EXPECT_EQ(Call("ResyncOpticsToTarget", OpticsCaseInput({{"dist_m", 6}})), nullptr);
    // The top-level mode wins over the inputs': the width stays and the ratio follows.
    const json resynced = Call("ResyncOpticsToTarget", OpticsCaseInput({{"dist_m", 6}, {"mode", "Lux"}}));
    // 6 m over the kept width of 3 m gives 2.0.
    EXPECT_EQ(resynced["throw_ratio"], 2.0);
    EXPECT_EQ(resynced["sw_m"], 3.0);
    // A value that is not set comes back as 0 beside a false flag, so the flag has to be read
    // first; the 0 is no pixel size.
    EXPECT_EQ(resynced["sets_pixel"], false);
    EXPECT_EQ(resynced["pixel_mm"], 0.0);
    EXPECT_EQ(resynced["sets_lux"], true);
    // The picture is 3 m by 1.875 m, or 5.625 m2, and 6000 lm on it give about 1067 lux.
    EXPECT_DOUBLE_EQ(resynced["lux"].get<double>(), 6000.0 / (3.0 * 1.875));
    // A distance of 0 is refused with null even in a mode that does resync at 6 m.
    EXPECT_EQ(Call("ResyncOpticsToTarget", OpticsCaseInput({{"dist_m", 0}, {"mode", "SW"}})), nullptr);

    // 6 m over the requested 4 m gives 1.5, which is the current ratio and within the first lens,
    // so the request passes unchanged.
    json typed = OpticsCaseInput({{"mode", "SW"},
                                  {"current_sw_m", 3},
                                  {"current_tr", 1.5},
                                  {"scene_dist_m", 6},
                                  {"requested_sw_m", 4}});
    EXPECT_EQ(Call("ApplyScreenWidthInput", typed),
              (json{{"applied", true}, {"sw_request_m", 4.0}, {"sw_m", 4.0}, {"throw_ratio", 1.5}}));
    // A width of 0 is not an error: the answer keeps its four keys, with applied false and zeros.
    typed["requested_sw_m"] = 0;
    EXPECT_EQ(Call("ApplyScreenWidthInput", typed),
              (json{{"applied", false}, {"sw_request_m", 0.0}, {"sw_m", 0.0}, {"throw_ratio", 0.0}}));

    // At 6 m the two lenses give 2 to 2.4 m and 3 to 5 m.
    const auto clamp = [](double requested) {
        return Call("ClampScreenWidthToThrow",
                    OpticsCaseInput({{"throw_dist_m", 6}, {"requested_sw_m", requested}}))
            .get<double>();
    };
    // The limits are the distance over the outer ratios: 6 / 1.2 = 5 m at the wide end and 6 / 3.0
    // = 2 m at the tele end.
    EXPECT_DOUBLE_EQ(clamp(10), 5.0);
    EXPECT_DOUBLE_EQ(clamp(4), 4.0);
    EXPECT_DOUBLE_EQ(clamp(1), 2.0);
    const auto snap = [](double width) {
        return Call("SnapScreenWidthOutOfLensGap", OpticsCaseInput({{"throw_dist_m", 6}, {"sw_m", width}}))
            .get<double>();
    };
    EXPECT_DOUBLE_EQ(snap(4), 4.0);
    // 2.7 m lies midway in the gap between 2.4 m (6 / 2.5) and 3 m (6 / 2.0), and the result is
    // the wider edge. It is compared with a tolerance, while widths a lens can reach must come
    // back as they were.
    EXPECT_NEAR(snap(2.7), 3.0, 1e-5);
    EXPECT_DOUBLE_EQ(snap(2.2), 2.2);
}

// Whatever a case does, this thread's lens-loss answer and injected relations are what they were before, and
// the stored preference 1170 is never written.
TEST_F(LotL2Test, ACaseRaisingInsideItsScopePutsBackTheLensLossAnswerAndTheRelations) {
    // The stored value is 0, so a case that wrote its own answer of true into the preferences
    // would show up below.
    const testing::PreferencesScope stored({{kPrefLensLoss, 0.0}});
    // What the list holds does not matter here; its address is what gets compared.
    const std::vector<common_ketra::RelationRecord> outer(1);
    // One call with the number of document allocations that are to fail in it and the error text
    // it must end in.
    struct Raising {
        const char* function;
        json input;
        int failing_documents;
        std::string error;
    };
    // Cases are given the opposite of the outer answer. Running both values makes sure that a
    // leaked answer differs from the expected one in each direction.
    for (const bool outer_loss : {false, true}) {
        const ScopedLensLossOverride loss(outer_loss);
        // Stands for a caller that has already injected its own relations. A case must put this
        // very pointer back, not just clear it.
        const ScopedInjectedOpticsRelations relations(&outer);
        // Built inside the loop because the contexts depend on outer_loss. The cases leave in
        // different ways: a key missing or of the wrong type beside a complete context, a scratch
        // projector that cannot be made, and a normal return.
        const std::vector<Raising> cases = {
            {"ResolveOpticsRange", OpticsCaseInput({}, !outer_loss), 0, kMissing + "sw_m' not found"},
            {"ResyncOpticsToTarget", OpticsCaseInput({}, !outer_loss), 0, kMissing + "dist_m' not found"},
            {"ApplyScreenWidthInput", OpticsCaseInput({{"current_sw_m", 3}}, !outer_loss), 0,
             kMissing + "current_tr' not found"},
            {"ClampScreenWidthToThrow", OpticsCaseInput({{"throw_dist_m", "6"}}, !outer_loss), 0,
             "[json.exception.type_error.302] type must be number, but is string"},
            {"SnapScreenWidthOutOfLensGap", OpticsCaseInput({{"throw_dist_m", 6}}, !outer_loss), 0,
             kMissing + "sw_m' not found"},
            {"RecalculateOptics", OpticsCaseInput({}, !outer_loss), 1, "cannot allocate a projector"},
            {"RecalculateOptics", OpticsCaseInput({}, !outer_loss), 0, "(no error)"},
            {"ScreenWidthForLux", LuxInput(0.5625), 1, "cannot allocate a projector"},
            {"IlluminanceOnImage", IlluminanceInput(0.5625, 5000), 0, "(no error)"},
        };
        for (const Raising& c : cases) {
            // Setting the counter for each case, also to 0, keeps a failure left from the case
            // before out of this one.
            FailNextDocumentAllocations(c.failing_documents);
            EXPECT_EQ(ErrorOf(c.function, c.input), c.error) << c.function;
            EXPECT_EQ(ProjectorPreferences::LensLossPreference(), outer_loss) << c.function;
            EXPECT_EQ(InjectedOpticsRelations(), &outer) << c.function;
            // Read directly from the stored data, because LensLossPreference above answers with
            // the override while one is in force.
            const auto prefs = GetWorldPluginData(kPreferencesId);
            ASSERT_NE(prefs, nullptr);
            EXPECT_EQ(prefs->GetFloat(kPrefLensLoss), 0.0) << c.function;
        }
    }
    // The two scoped objects ended with the loop body, so nothing may be injected any more.
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
    ExpectUserDocumentsKept("scopes");
}

TEST_F(LotL2Test, TheCasesLensLossAnswerHoldsInsideTheCaseOnly) {
    // With the stored preference off, a loss above 0 can only come from the answer the case brings
    // along.
    const testing::PreferencesScope stored({{kPrefLensLoss, 0.0}});
    const json with_loss = Call("RecalculateOptics", OpticsCaseInput({}, true));
    // 10 % at ratio 1.2 to 20 % at 2.0, taken at ratio 1.5.
    EXPECT_DOUBLE_EQ(with_loss["lens_loss_percent"].get<double>(), 10.0 + 10.0 * 0.3 / 0.8);
    // The relation still carries its losses of 10 and 20; the answer of the case alone brings the
    // result to 0.
    EXPECT_EQ(Call("RecalculateOptics", OpticsCaseInput({}, false))["lens_loss_percent"], 0.0);
    EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
    EXPECT_EQ(GetWorldPluginData(kPreferencesId)->GetFloat(kPrefLensLoss), 0.0);
}

// The mode decides which of width and ratio follows the distance, and the two flags say which one
// the caller should take over. Among the refused distances, 0.000009 m is 0.0009 cm and so lies
// just under the limit.
TEST(LotL2Scratch, OpticsFromATargetDistance) {
    const auto call = [](const char* mode, double width, double ratio, double distance) {
        return Call("OpticsFromTargetDistance",
                    {{"mode", mode}, {"sw_m", width}, {"throw_ratio", ratio}, {"dist_m", distance}});
    };
    // The distance mode keeps the ratio and replaces the width of 3 m: 6 / 1.5 = 4.
    EXPECT_EQ(call("L", 3, 1.5, 6), (json{{"sw_m", 4.0},
                                          {"throw_ratio", 1.5},
                                          {"l_m", 6.0},
                                          {"sets_sw", true},
                                          {"sets_throw_ratio", false}}));
    // The width mode keeps 4 m and replaces the ratio of 9 by 6 / 4 = 1.5. The distance itself is
    // not handed back here, so l_m is 0.
    EXPECT_EQ(call("SW", 4, 9, 6), (json{{"sw_m", 4.0},
                                         {"throw_ratio", 1.5},
                                         {"l_m", 0.0},
                                         {"sets_sw", false},
                                         {"sets_throw_ratio", true}}));
    for (const char* mode : {"Pixel", "Lux"}) {
        const json out = call(mode, 4, 9, 6);
        EXPECT_EQ(out["sets_throw_ratio"], true) << mode;
        EXPECT_EQ(out["throw_ratio"], 1.5) << mode;
    }
    // Below 0.001 cm the distance is refused.
    for (const double distance : {0.0, 0.000009, -1.0})
        EXPECT_EQ(call("L", 3, 1.5, distance), nullptr) << distance;
}

// Goes through the eight combinations of the three flags; leaving out one condition would turn at
// least one 1 into a 2.
TEST(LotL2Scratch, PixelScaleIsTwoOnlyForAQuadPixelCatalogueProjector) {
    for (const bool from_database : {false, true}) {
        for (const bool enabled : {false, true}) {
            for (const bool drive : {false, true}) {
                const json out = Call("ProjectorPixelScale", {{"from_database", from_database},
                                                              {"quad_pixel_enabled", enabled},
                                                              {"has_quad_pixel_drive", drive}});
                // Checked separately because a JSON 2.0 would also compare equal to 2.
                EXPECT_TRUE(out.is_number_integer());
                EXPECT_EQ(out, from_database && enabled && drive ? 2 : 1)
                    << from_database << enabled << drive;
            }
        }
    }
}

TEST_F(LotL2Test, DistanceMovesOnScratchProjectors) {
    const auto edit = [](bool measured, double current, double requested) {
        return Call("EditThrowDistance",
                    {{"measured", measured}, {"current_dist_m", current}, {"requested_m", requested}});
    };
    // Unchanged: the request floored at 1 cm, no axis fraction.
    EXPECT_EQ(edit(false, 5, 5), (json{{"changes", false}, {"wanted_m", 5.0}, {"axis_fraction", 0.0}}));
    // 0.004 m is first raised to 0.01 m, which equals the current distance, so this counts as no
    // change.
    EXPECT_EQ(edit(true, 0.01, 0.004),
              (json{{"changes", false}, {"wanted_m", 0.01}, {"axis_fraction", 0.0}}));
    // Without a measured distance the change is reported, but the axis fraction stays 0.
    EXPECT_EQ(edit(false, 5, 4), (json{{"changes", true}, {"wanted_m", 4.0}, {"axis_fraction", 0.0}}));
    // The fraction is the share of the current distance to move: (5 - 4) / 5 = 0.2.
    const json measured = edit(true, 5, 4);
    EXPECT_EQ(measured["changes"], true);
    EXPECT_DOUBLE_EQ(measured["wanted_m"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(measured["axis_fraction"].get<double>(), 0.2);

    const auto axis = [](double current, double wanted) {
        return Call("AxisMoveForDistance", {{"current_dist_m", current}, {"wanted_dist_m", wanted}})
            .get<double>();
    };
    // (10 - 7.5) / 10 = 0.25, positive when moving towards the target.
    EXPECT_DOUBLE_EQ(axis(10, 7.5), 0.25);
    EXPECT_EQ(axis(10, 10), 0.0);
    EXPECT_DOUBLE_EQ(axis(10, 12), -0.2);  // further away moves back past the start

    // The library's frame: a target 10 m along +y; 8 m asked moves the lens 2 m along +y.
    const json move = Call("LensMoveForDistance",
                           {{"lens_pos", {1, 0, 2}}, {"target_pos", {1, 10, 2}}, {"requested_m", 8}});
    // A refused move comes back as null, which has no elements to index, so the test has to stop
    // here in that case.
    ASSERT_TRUE(move.is_array());
    // The answer is a displacement and not a new position: x is 0 although the lens stands at x =
    // 1.
    EXPECT_NEAR(move[0].get<double>(), 0.0, 1e-12);
    EXPECT_NEAR(move[1].get<double>(), 2.0, 1e-12);
    EXPECT_NEAR(move[2].get<double>(), 0.0, 1e-12);
    // The lens is already 10 m away. No move is answered with null, not with a vector of zeros.
    EXPECT_EQ(Call("LensMoveForDistance",
                   {{"lens_pos", {1, 0, 2}}, {"target_pos", {1, 10, 2}}, {"requested_m", 10}}),
              nullptr);

    FailNextDocumentAllocations(1);
    EXPECT_EQ(ErrorOf("EditThrowDistance", {{"measured", true}, {"current_dist_m", 5}, {"requested_m", 4}}),
              "cannot allocate a projector");
    // The document can be made this time but the object in it cannot. Both failures end in the
    // same error, and the check after them shows that the half-made scratch document is gone too.
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("AxisMoveForDistance", {{"current_dist_m", 10}, {"wanted_dist_m", 7.5}}),
              "cannot allocate a projector");
    ExpectUserDocumentsKept("distance moves");
}

TEST_F(LotL2Test, TheCalculationBlockOfACase) {
    const json out = Call("RecalculateOptics", OpticsCaseInput());
    // Fixes the number of members, so adding or removing a result member has to be matched here.
    EXPECT_EQ(out.size(), 23u);
    EXPECT_DOUBLE_EQ(out["sw_m"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(out["height_m"].get<double>(), 1.875);
    EXPECT_DOUBLE_EQ(out["lux"].get<double>(), 6000.0 / (3.0 * 1.875));
    // The distances span both lenses at the width of 3 m: 3 * 1.2 = 3.6 and 3 * 3.0 = 9.
    EXPECT_DOUBLE_EQ(out["dist_low_m"].get<double>(), 3.6);
    EXPECT_DOUBLE_EQ(out["dist_high_m"].get<double>(), 9.0);
    // Only the first lens counts, since the ratio 4.5 / 3 = 1.5 lies below the second lens's 2.5.
    EXPECT_EQ(out["lens_count"], 1);
    EXPECT_EQ(out["status"], "Feasible");
    ExpectUserDocumentsKept("calculation block");
}

// Mutated cases files of the lot through the runner: every run ends in a report or an error, and the
// user's documents stay as they were.
TEST_F(LotL2Test, MutatedCasesEndInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    // Key names and mode names of this lot for the mutator to work with, beside the seeds
    // themselves.
    const std::vector<std::string> tokens =
        text_mutations::JsonTokens({"\"context\"", "\"inputs\"", "\"mode\"", "\"L\"", "\"Lux\"",
                                    "\"aspect_vh\"", "\"lumens\"", "\"sw_m\"", "\"dist_m\"", "\"relations\"",
                                    "\"matrix_v\"", "\"pixel_scale\"", "\"measured\"", "\"requested_m\""});
    // The lens loss is on here, so the seeds with a context also go through the loss calculation.
    const std::string context = CatalogueContext(true).dump();
    // The seeds are valid cases files and together reach eight functions of the lot: the lux pair,
    // three that take a context and three on scratch projectors.
    const std::vector<std::string> seeds = {
        R"({"cases": [{"function": "ScreenWidthForLux", "input": {"aspect_vh": 0.5625, "lumens": 4500,
            "apply_loss": true, "want_lux": 500, "throw_ratio": 1.5, "scene_dist_m": 0, "commercial_min": 1.2,
            "commercial_max": 2.0, "loss_w": 10, "loss_t": 10}}, {"function": "IlluminanceOnImage", "input":
            {"aspect_vh": 0.5, "lumens_out": 5000, "sw_m": 4}}]})",
        R"({"cases": [{"function": "RecalculateOptics", "input": {"context": )" + context +
            R"(, "inputs": {"mode": "Lux", "sw_m": 3, "sw_request_m": 3, "l_m": 4.5, "pixel_mm": 1.5, "lux": 200,
            "throw_ratio": 1.5, "scene_dist_m": 6, "target_drag": true, "previous_lens_count": 2}}}]})",
        R"({"cases": [{"function": "ResyncOpticsToTarget", "input": {"context": )" + context +
            R"(, "mode": "SW", "l_m": 4.5, "dist_m": 6}}, {"function": "ApplyScreenWidthInput", "input":
            {"context": )" +
            context + R"(, "current_sw_m": 3, "current_tr": 1.5, "scene_dist_m": 6,
            "requested_sw_m": 4}}]})",
        R"({"cases": [{"function": "EditThrowDistance", "input": {"measured": true, "current_dist_m": 5,
            "requested_m": 4}}, {"function": "LensMoveForDistance", "input": {"lens_pos": [1, 0, 2], "target_pos":
            [1, 10, 2], "requested_m": 8}}, {"function": "OpticsFromTargetDistance", "input": {"mode": "L", "sw_m": 3,
            "throw_ratio": 1.5, "dist_m": 6}}]})",
    };
    // A fixed seed makes the engine give the same numbers on each run, so a failing text can be
    // produced again.
    std::mt19937 rng(2074);
    for (int i = 0; i < 80; ++i) {
        // The seeds take turns, so each of the four is mutated 20 times in the 80 rounds.
        const std::string text = text_mutations::Mutate(seeds[i % seeds.size()], tokens, rng, 8192);
        // An empty string means that the run had no fault. The mutated text is printed on failure,
        // since the round number alone says little.
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, "L2", ParityLots(), folder.path()), "") << text;
        // Checked after each round and not once at the end, so that a leaked document or relation
        // list points to the text that caused it.
        ExpectUserDocumentsKept(text);
        EXPECT_EQ(InjectedOpticsRelations(), nullptr) << text;
    }
}

}  // namespace
}  // namespace cinema
