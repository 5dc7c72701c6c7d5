/*
 * Drives the L8 dispatcher by function name and JSON input, comparing answers with literal JSON or
 * with the result of the host function behind them. Failures are compared as error texts: wrong
 * names, missing or mistyped members, refused requests and allocations made to fail on purpose.
 * Some functions work on scratch host objects, documents or a copy of the catalogue, so their
 * tests set up the plugin registry, the catalogue cache or a failure counter first. That state
 * outlives a single call and has to be put back before unrelated cases run.
 */
#include "function_catalogue/lot_l8.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "db/projector_database.h"
#include "function_catalogue/calc_parity.h"
#include "host/document.h"
#include "host/gradient.h"
#include "host/object.h"
#include "host/plugins.h"
#include "image/test_card_layers.h"
#include "lot_call.h"
#include "projector/record/row_state.h"
#include "projector_test_catalogue.h"
#include "ui/gui/am_gadgets.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return ParityLotL8(function, input);
}

// A call that does not fail yields "(no error)", so an expected error that never comes shows up as
// a mismatch.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL8, function, input);
}

// The JSON library raised the error (its texts start with "[json.exception.").
bool IsJsonLibraryError(const std::string& text) {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test that does not scan the rest of the text.
    return text.rfind("[json.exception.", 0) == 0;
}

TEST(LotL8, StandsInTheLotTableAfterL3) {
    const ParityLot* lot = FindParityLot(ParityLots(), "L8");
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL8);
    EXPECT_EQ(FindParityLot(ParityLots(), "l8"), nullptr);
    const std::span<const ParityLot> lots = ParityLots();
    // Subtracting the start of the table turns each pointer into an index. This needs repeated
    // ParityLots() calls to return a view of the same array.
    EXPECT_GT(lot - lots.data(), FindParityLot(lots, "L3") - lots.data());
}

TEST(LotL8, NamesAreMatchedExactly) {
    // The names cover changed case, a cut-off ending, a trailing space, the empty name and parts
    // of longer names. Each must come back unaltered in the error, the trailing space included.
    for (const char* name : {"logaxisticks", "LogAxisTick", "LOGAXISTICKS", "FormatLUX", "", "DBScan",
                             "DbScan ", "DbScanPg", "GridPg", "InfoSheetRatio", "Grid"}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("unknown L8 function ") + name);
    }
}

TEST(LotL8, AnswersOfTheGeneratorSideAndTheGadgets) {
    struct Case {
        const char* function;
        const char* input;
        const char* expected;
    };
    // Inputs and answers are JSON text, so each row reads like a recorded case. The middle of 1
    // and 4 is the geometric one, sqrt(1 * 4) = 2, not 2.5. Precision depends on style: 9.999
    // becomes "10.00" for Gauge but "10.0" for Compact. A LumaRange peak of 0 counts as no peak
    // and leaves the upper limit of 1000, while limits in the wrong order, 1000 and 500, give 1000
    // to 1001.
    const Case cases[] = {
        {"LogAxisTicks", R"({"lo": 1, "hi": 10})",
         R"({"ticks": [1, 2, 3, 5, 7, 10], "ticks_am": [1, 2, 3, 5, 7, 10]})"},
        {"LensWindowMidTr", R"({"tr_min": 1, "tr_max": 4})", R"({"value": 2})"},
        {"ThrowRatioSpectralColor", R"({"tr": 15})", R"({"rgb": [0.9, 0.3, 0.3]})"},
        {"SplitAutoName", R"({"name": "Probe P1"})",
         R"({"head": "Probe P1", "model": "", "lens": "", "full": "Probe P1"})"},
        {"RenameWithAutoName", R"({"fresh": {}, "remembered": "", "current": ""})", "null"},
        {"FormatThrowRatio", R"({"style": "Gauge", "tr": 9.999})", R"({"text": "10.00"})"},
        {"FormatThrowRatio", R"({"style": "Gauge", "tr": 150})", R"({"text": "150"})"},
        {"FormatThrowRatio", R"({"style": "Compact", "tr": 9.999})", R"({"text": "10.0"})"},
        {"FormatThrowRatio", R"({"style": "Field", "tr": 1.5})", R"({"text": "1.500"})"},
        {"FormatImageRatio", R"({"ratio_h": 0, "ratio_v": 0, "matrix_h": 0, "matrix_v": 0})",
         R"({"text": "", "info": "-", "sheet": ""})"},
        {"FormatImageRatio",
         R"({"eight_five_as_sixteen_ten": true, "ratio_h": 0, "ratio_v": 0, "matrix_h": 1920,
             "matrix_v": 1200})",
         R"({"text": "16:10", "info": "16:10", "sheet": "16/10"})"},
        {"BuildBrandCatalogue", R"({"items": []})",
         R"({"item_refs": [], "has_all": false, "groups": [], "family_count": 0, "group_of_ref_3": 0,
             "group_of": [], "visible": [[]], "first_model": 0})"},
        {"LumaRange", R"({"auto_range": true, "max_lux": 1000, "min_lux": 10, "peak_lux": 500})",
         R"({"range": [10, 500]})"},
        {"LumaRange", R"({"auto_range": true, "max_lux": 1000, "min_lux": 10, "peak_lux": 0})",
         R"({"range": [10, 1000]})"},
        {"LumaRange", R"({"auto_range": false, "max_lux": 500, "min_lux": 1000, "peak_lux": 800})",
         R"({"range": [1000, 1001]})"},
        {"FormatLux", R"({"lux": 12345})", R"({"text": "12.3 klux"})"},
        {"FormatLux", R"({"lux": 250})", R"({"text": "250 lux"})"},
        {"FormatLux", R"({"lux": 99.5})", R"({"text": "99.5 lux"})"},
        {"SampleGradient", R"({"knots": "LumaDefaultGradient", "t": 0})",
         R"({"rgb": [0.2901960784313725, 0.11372549019607843, 0.043137254901960784],
             "rgb_lut": [0.2901960784313725, 0.11372549019607843, 0.043137254901960784]})"},
    };
    for (const Case& c : cases) {
        ExpectParityAnswer(Call(c.function, json::parse(c.input)), json::parse(c.expected),
                           std::string(c.function) + " " + c.input);
    }
    // The even ticks and the graduation are the gadgets' own answers.
    EXPECT_EQ(Call("EvenAxisTicks", {{"lo", 1}, {"hi", 2}}), [] {
        json out;
        return GadgetL8Function(out, "EvenAxisTicks", {{"lo", 1}, {"hi", 2}});
    }());
    EXPECT_EQ(Call("TrScaleGraduation", {{"lo", 0.8}, {"hi", 1.6}}), TrScaleGraduationJson(0.8, 1.6));
}

TEST(LotL8, RoutingErrors) {
    // Only "Gauge" goes to the generator side; the gadgets know no lower-case style.
    EXPECT_EQ(ErrorOf("FormatThrowRatio", {{"style", "gauge"}, {"tr", 1}}),
              "am_gadgets has no TR style gauge");
    // A missing member and a number in place of a boolean both surface as the JSON library's own
    // error: 1 is not accepted for true.
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("FormatThrowRatio", {{"tr", 1}})));
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("FormatImageRatio", {{"eight_five_as_sixteen_ten", 1}})));
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("LogAxisTicks", {{"lo", 1}})));
    EXPECT_TRUE(IsJsonLibraryError(
        ErrorOf("LumaRange", {{"auto_range", 1}, {"max_lux", 1}, {"min_lux", 0}, {"peak_lux", 0}})));
    // Three members are missing here, and the error names auto_range, so it is read before min_lux
    // and peak_lux. Reordering those reads would change the text.
    EXPECT_NE(ErrorOf("LumaRange", {{"max_lux", 1}}).find("'auto_range'"), std::string::npos);
}

TEST(LotL8, FormatImageRatioWithoutSixteenTenPassesRoundedValuesToTheCardText) {
    // Ratios are rounded and kept at 0 or above, matrix sizes at 1 or above: 15.5 becomes 16, -2.4
    // becomes 0 and a width of 0 becomes 1. The expected text comes from CardRatioText itself, so
    // the case pins the arguments and not the wording.
    const json out = Call("FormatImageRatio", {{"eight_five_as_sixteen_ten", false},
                                               {"ratio_h", 15.5},
                                               {"ratio_v", -2.4},
                                               {"matrix_h", 0},
                                               {"matrix_v", 1080}});
    EXPECT_EQ(out, json({{"text", common_ketra::CardRatioText(16, 0, 1, 1080)}}));
    EXPECT_EQ(Call("FormatImageRatio", {{"eight_five_as_sixteen_ten", false},
                                        {"ratio_h", 0},
                                        {"ratio_v", 0},
                                        {"matrix_h", 1920},
                                        {"matrix_v", 1200}}),
              json({{"text", common_ketra::CardRatioText(0, 0, 1920, 1200)}}));
    // Huge ratios stay within the integer range.
    EXPECT_NO_THROW(Call("FormatImageRatio", {{"eight_five_as_sixteen_ten", false},
                                              {"ratio_h", 1e300},
                                              {"ratio_v", -1e300},
                                              {"matrix_h", 1e12},
                                              {"matrix_v", -5}}));
    // Without the sixteen-ten flag the matrix sizes are still required, even though the ratio
    // alone is given as 16 to 9.
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf(
        "FormatImageRatio", {{"eight_five_as_sixteen_ten", false}, {"ratio_h", 16}, {"ratio_v", 9}})));
}

TEST(LotL8, SampleGradientTakesOnlyTheDefaultRamp) {
    const std::string refusal = "the host only renders its own default ramp";
    // Even a well-formed list of knots is refused. Only the name of the default ramp is accepted,
    // so a caller cannot mistake the default colours for those of its own ramp.
    EXPECT_EQ(
        ErrorOf("SampleGradient", {{"knots", json::array({{{"pos", 0}, {"rgb", {1, 0, 0}}}})}, {"t", 0.5}}),
        refusal);
    EXPECT_EQ(ErrorOf("SampleGradient", {{"knots", "Rainbow"}, {"t", 0.5}}), refusal);
    const std::string no_knots = ErrorOf("SampleGradient", {{"t", 0.5}});
    EXPECT_TRUE(IsJsonLibraryError(no_knots) && no_knots.find("'knots'") != std::string::npos) << no_knots;
    const std::string no_t = ErrorOf("SampleGradient", {{"knots", "LumaDefaultGradient"}});
    EXPECT_TRUE(IsJsonLibraryError(no_t) && no_t.find("'t'") != std::string::npos) << no_t;

    // The counter makes the next preparation fail, which otherwise needs a host short of
    // resources. Setting it back to 0 afterwards keeps a leftover failure from reaching the sample
    // below.
    FailNextGradientPreparations(1);
    EXPECT_EQ(ErrorOf("SampleGradient", {{"knots", "LumaDefaultGradient"}, {"t", 0.5}}),
              "the default Luma gradient could not be rendered");
    FailNextGradientPreparations(0);
    // The middle knot of the default ramp: 255, 90, 31.
    const json middle = Call("SampleGradient", {{"knots", "LumaDefaultGradient"}, {"t", 0.5}});
    EXPECT_NEAR(middle["rgb"][1].get<double>(), 90.0 / 255.0, 1e-9);
    EXPECT_EQ(middle["rgb_lut"].size(), 3u);
}

TEST(LotL8, ReconcileSoloOnScratchNullObjects) {
    struct Case {
        const char* solo;
        const char* muted;
    };
    // An object is muted when some other one is solo and it is not: with only the second of three
    // solo, the first and third are muted. With none solo, or all of them, nothing is muted.
    const Case cases[] = {
        {"[]", "[]"},
        {"[false, true, false]", "[true, false, true]"},
        {"[false, false]", "[false, false]"},
        {"[true, true]", "[false, false]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("ReconcileSolo", {{"solo", json::parse(c.solo)}}),
                  json({{"muted", json::parse(c.muted)}}))
            << c.solo;
    }
    // Scratch objects are allocated for the flags, so a failed allocation must end the call with
    // an error rather than a shorter list. The counter is cleared before the next case, which has
    // to fail for its own reason.
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("ReconcileSolo", {{"solo", {false, true}}}), "no null object");
    FailNextObjectAllocations(0);
    // The first flag is valid and the second is not, which shows that the type check reaches past
    // the first item.
    EXPECT_EQ(ErrorOf("ReconcileSolo", {{"solo", {true, 1}}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("ReconcileSolo", json::object())));
}

class LotL8Groups : public ::testing::Test {
protected:
    // Group names are stored through the scene hook, so it is registered anew for each test, after
    // dropping whatever earlier tests left in the registry.
    void SetUp() override {
        PluginRegistry::Instance().Clear();
        ASSERT_TRUE(
            RegisterSceneHookPlugin(kProjectorSceneHookId, "Projector Interaction", 0, nullptr, 3000, 0));
    }
    // The allocation counter is reset here as well because a test may arm it and end before the
    // failure is used up; the leftover would then hit the next document created anywhere.
    void TearDown() override {
        FailNextDocumentAllocations(0);
        PluginRegistry::Instance().Clear();
    }
};

TEST_F(LotL8Groups, UniqueGroupNameInAScratchDocument) {
    struct Case {
        const char* wanted;
        const char* taken;
        const char* text;
    };
    // A free name is kept as it is; otherwise the first unused suffix from .1 upwards is added, so
    // "Stage" and "Stage.1" lead to "Stage.2". An empty wish becomes "Group" and is then numbered
    // the same way. Empty or repeated entries in the taken list do not push the number up: "A"
    // twice still gives "A.1".
    const Case cases[] = {
        {"Stage", R"(["Stage", "Stage.1"])", "Stage.2"},
        {"", "[]", "Group"},
        {"", R"(["Group"])", "Group.1"},
        {"Truss", R"(["Stage"])", "Truss"},
        {"A", R"(["", "A", ""])", "A.1"},
        {"A", R"(["A", "A"])", "A.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("UniqueGroupName", {{"wanted", c.wanted}, {"taken", json::parse(c.taken)}}),
                  json({{"text", c.text}}))
            << c.wanted << " " << c.taken;
    }
    // One non-string entry fails the whole call, even though the entry before it is valid.
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("UniqueGroupName", {{"wanted", "A"}, {"taken", {"B", 3}}})));
    EXPECT_NE(ErrorOf("UniqueGroupName", {{"taken", json::array()}}).find("'wanted'"), std::string::npos);
    FailNextDocumentAllocations(1);
    EXPECT_EQ(ErrorOf("UniqueGroupName", {{"wanted", "A"}, {"taken", json::array()}}), "no document");
}

TEST_F(LotL8Groups, WithoutTheSceneHookTheGroupTableDoesNotReachTheDocument) {
    PluginRegistry::Instance().Clear();
    // An error is needed here because a silently empty table would make "Stage" look free although
    // it is taken.
    EXPECT_EQ(ErrorOf("UniqueGroupName", {{"wanted", "Stage"}, {"taken", {"Stage"}}}),
              "the group table did not reach the scratch document");
    // Nothing taken: nothing to lose.
    EXPECT_EQ(Call("UniqueGroupName", {{"wanted", "Stage"}, {"taken", json::array()}}),
              json({{"text", "Stage"}}));
}

TEST(LotL8, ComputeLuxStatsIsRefused) {
    // The input is empty, yet the error is the refusal and not a missing member: the function is
    // turned down before any input matters. Two fragments are checked so that the text between
    // them may change.
    const std::string text = ErrorOf("ComputeLuxStats", json::object());
    EXPECT_NE(text.find("cannot be replayed"), std::string::npos) << text;
    EXPECT_NE(text.find("the host keeps no lux statistics"), std::string::npos) << text;
}

TEST(LotL8, ComposeAutoNameOnAScratchCopyOfTheSampleCatalogue) {
    // The scope has to outlive the loop, since composing a name copies the catalogue that the
    // cache points to.
    const testing::CatalogueCacheScope catalogue(common_ketra::DefaultDatabasePath());
    struct Case {
        const char* input;
        const char* expected;
    };
    // The head is the brand and the projector label joined by a space, and the full name adds the
    // lens after an en dash. An absent brand leaves no leading space: "P2" alone stays "P2".
    // Labels fall back step by step, first to the reference and then to a fixed word, so a name is
    // never empty.
    const Case cases[] = {
        {R"({"brand_label": "Probe", "projector_label": "P1", "has_lens": false})",
         R"({"head": "Probe P1", "model": "P1", "lens": "", "full": "Probe P1"})"},
        // A brand of the catalogue; a lens without a label shows its reference.
        {R"({"brand_label": "Aldrion", "projector_label": "P1", "has_lens": true, "lens_ref": "Z-1"})",
         R"({"head": "Aldrion P1", "model": "P1", "lens": "Z-1", "full": "Aldrion P1 \u2013 Z-1"})"},
        // No brand, no label: the reference, else "Projector"; a lens with neither is "Lens".
        {R"({"projector_ref": "R-9", "has_lens": true})",
         R"({"head": "R-9", "model": "R-9", "lens": "Lens", "full": "R-9 \u2013 Lens"})"},
        {R"({})", R"({"head": "Projector", "model": "Projector", "lens": "", "full": "Projector"})"},
        // Other members never reach the generator side.
        {R"({"projector_label": "P2", "projector_id": 4, "lens_id": 101})",
         R"({"head": "P2", "model": "P2", "lens": "", "full": "P2"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("ComposeAutoName", json::parse(c.input)), json::parse(c.expected)) << c.input;
    }
    // Wrong types are refused and not converted: 5 does not become the text "5", and 1 does not
    // count as true.
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("ComposeAutoName", {{"brand_label", 5}})));
    EXPECT_TRUE(IsJsonLibraryError(ErrorOf("ComposeAutoName", {{"has_lens", 1}})));
}

TEST(LotL8, ComposeAutoNameWithoutACatalogue) {
    const testing::CatalogueCacheScope none(std::filesystem::path("/nonexistent/halyx/projectors.db"));
    // The input names no brand, yet the catalogue is still required because the scratch copy is
    // made first. The error text lists the stages from the outside in, ending with the cause.
    EXPECT_EQ(ErrorOf("ComposeAutoName", {{"projector_label", "P1"}}),
              "scratch database: copy of the catalogue: no catalogue is loaded");
}

}  // namespace
}  // namespace cinema
