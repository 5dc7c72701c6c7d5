/*
 * Checks the readers that turn JSON into an OpticsCase, and the scope that puts such a case in
 * force. ReadOpticsContextJson fills the relations, the resolved record and the projector's
 * parameters; ReadOpticsInputsJson writes the calculation parameters into the same container.
 * OpticsCaseScope then exposes the case's relations and overrides the lens-loss preference for the
 * current thread until it is destroyed. The helpers return complete valid JSON by value, so each
 * test can erase or change keys without touching the others.
 */
#include "projector/optics/optics_case.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/world.h"
#include "optics_case_json.h"
#include "preferences.h"
#include "preferences_scope.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

using common_ketra::RelationRecord;
using nlohmann::json;

json CustomContext() {
    return testing::CustomCaseContext();
}

// Starts from the custom context, so matrix and lumens still come from there. The first row stores
// its ratios in reverse order and the second repeats the same ids with another minimum; a test can
// thus tell which row was used and whether the bounds were sorted.
json CatalogueContext() {
    json c = CustomContext();
    c["id_projector"] = 4;
    c["db_mode"] = true;
    c["has_db_data"] = true;
    c["selected_lens_id"] = 104;
    c["built_lens_id"] = 104;
    c["relations"] = json::array({{{"IdProjector", 4},
                                   {"IdLens", 104},
                                   {"CommercialRatioMin", 2.0},
                                   {"CommercialRatioMax", 1.2},
                                   {"FormulaRatioLWSW", "a"},
                                   {"FormulaRatioLTL", "d"},
                                   {"LuminosityLossW", 3},
                                   {"LuminosityLossT", 9}},
                                  {{"IdProjector", 4}, {"IdLens", 104}, {"CommercialRatioMin", 5}}});
    return c;
}

// Lengths ending in _m are metres, while the parameters hold centimetres: sw_m 3.0 is stored as
// 300.0. Pixel size, illuminance and throw ratio pass through unchanged.
json Inputs() {
    return {{"mode", "L"},        {"sw_m", 3.0},         {"sw_request_m", 2.5},
            {"l_m", 4.5},         {"pixel_mm", 1},       {"lux", 300},
            {"throw_ratio", 1.5}, {"scene_dist_m", 6.0}, {"target_drag", false}};
}

// Reads into a throwaway case and returns the exception's text. Catching std::exception covers
// both the JSON library's own errors and the reader's runtime_error.
std::string ErrorOf(const json& context) {
    OpticsCase c;
    try {
        ReadOpticsContextJson(context, c);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(OpticsCase, ACustomContextFillsTheCustomParameters) {
    OpticsCase c;
    ReadOpticsContextJson(CustomContext(), c);  // no "built_lens_id" needed
    const BaseContainer& bc = c.parameters;
    EXPECT_EQ(bc.GetInt32(kProjectorKind), kCustomProjector);
    EXPECT_EQ(bc.GetInt32(kCustomMatrixWidth), 1920);
    EXPECT_EQ(bc.GetInt32(kCustomMatrixHeight), 1200);
    EXPECT_EQ(bc.GetFloat(kCustomLumens), 6000.0);
    EXPECT_EQ(bc.GetFloat(kCustomTrMin), 0.8);
    EXPECT_EQ(bc.GetFloat(kCustomTrMax), 1.6);
    EXPECT_FALSE(bc.GetBool(kProjectorQuadPixel));
    // Contains is needed besides GetBool, because GetBool alone gives false for an absent entry as
    // well as for a stored false.
    EXPECT_TRUE(bc.Contains(kStackEnabled));
    EXPECT_FALSE(bc.GetBool(kStackEnabled));
    EXPECT_FALSE(c.resolved.from_database);
    EXPECT_EQ(c.lumens, 6000.0);
}

TEST(OpticsCase, ACatalogueContextFillsTheResolvedRecordFromItsFirstMatchingRow) {
    OpticsCase c;
    ReadOpticsContextJson(CatalogueContext(), c);
    // Both rows stay in the relation list, although only the first one feeds the resolved record.
    ASSERT_EQ(c.relations.size(), 2u);
    const ResolvedProjector& r = c.resolved;
    EXPECT_TRUE(r.from_database);
    EXPECT_TRUE(r.relation_found);
    EXPECT_EQ(r.id_projector, 4);
    EXPECT_EQ(r.id_lens, 104);
    // Matrix and lumens of the record come from the context's own keys; the relation row supplies
    // ratios, formulas and losses.
    EXPECT_EQ(r.matrix_h, 1920);
    EXPECT_EQ(r.matrix_v, 1200);
    EXPECT_EQ(r.lumens, 6000.0);
    // 2.0 / 1.2 ordered; the first of the two rows is used.
    EXPECT_EQ(r.tr_min, 1.2);
    EXPECT_EQ(r.tr_max, 2.0);
    EXPECT_EQ(r.formula_lw_sw, "a");
    EXPECT_EQ(r.formula_lt_l, "d");
    EXPECT_EQ(r.luminosity_loss_w, 3.0);
    EXPECT_EQ(r.luminosity_loss_t, 9.0);
    const BaseContainer& bc = c.parameters;
    EXPECT_EQ(bc.GetInt32(kProjectorKind), kCatalogueProjector);
    EXPECT_EQ(bc.GetInt32(kProjectorModel), 4);
    EXPECT_EQ(bc.GetInt32(kProjectorLens), 104);
    // With a loaded record the custom fields stay unwritten. They are filled when database mode
    // has no data, as a later test shows.
    EXPECT_FALSE(bc.Contains(kCustomMatrixWidth));
    EXPECT_FALSE(bc.Contains(kCustomLumens));

    // Each bound is raised to at least 0.01, so 0.001 and 0.005 both end at 0.01 and the range
    // shrinks to a single ratio.
    json tiny = CatalogueContext();
    tiny["relations"] = json::array({{{"IdProjector", 4},
                                      {"IdLens", 104},
                                      {"CommercialRatioMin", 0.001},
                                      {"CommercialRatioMax", 0.005}}});
    OpticsCase small;
    ReadOpticsContextJson(tiny, small);
    EXPECT_EQ(small.resolved.tr_min, 0.01);
    EXPECT_EQ(small.resolved.tr_max, 0.01);

    json unmatched = CatalogueContext();
    // The row is matched by the built lens: selected_lens_id is still 104 here, yet nothing is
    // found. The ratios then keep the defaults of ResolvedProjector and the loss stays at -1.0,
    // the value for no loss given.
    unmatched["built_lens_id"] = 999;
    OpticsCase none;
    ReadOpticsContextJson(unmatched, none);
    EXPECT_FALSE(none.resolved.relation_found);
    EXPECT_EQ(none.resolved.tr_min, ResolvedProjector().tr_min);
    EXPECT_EQ(none.resolved.tr_max, ResolvedProjector().tr_max);
    EXPECT_EQ(none.resolved.luminosity_loss_w, -1.0);
}

TEST(OpticsCase, DatabaseModeWithoutDataIsNoCatalogueRecord) {
    json context = CatalogueContext();
    // Without data the projector keeps its catalogue kind but gets no record, so its matrix and
    // lumens go to the custom fields instead. The built lens is not looked up either, which is why
    // its key may be missing.
    context["has_db_data"] = false;
    context.erase("built_lens_id");
    OpticsCase c;
    ReadOpticsContextJson(context, c);
    EXPECT_EQ(c.parameters.GetInt32(kProjectorKind), kCatalogueProjector);
    EXPECT_FALSE(c.resolved.from_database);
    EXPECT_FALSE(c.resolved.relation_found);
    EXPECT_EQ(c.parameters.GetInt32(kCustomMatrixWidth), 1920);
    EXPECT_EQ(c.parameters.GetInt32(kCustomMatrixHeight), 1200);
    EXPECT_EQ(c.parameters.GetFloat(kCustomLumens), 6000.0);
}

TEST(OpticsCase, ContextErrors) {
    json catalogue = CatalogueContext();
    catalogue.erase("built_lens_id");
    EXPECT_NE(ErrorOf(catalogue).find("key 'built_lens_id' not found"), std::string::npos);
    json missing = CustomContext();
    missing.erase("lumens");
    EXPECT_NE(ErrorOf(missing).find("key 'lumens' not found"), std::string::npos);
    json wrong = CustomContext();
    // A number is not taken for a boolean, even 1; the reader fails instead of converting it.
    wrong["db_mode"] = 1;
    EXPECT_NE(ErrorOf(wrong).find("type must be boolean, but is number"), std::string::npos);
    EXPECT_NE(ErrorOf(json(3)).find("cannot use at() with number"), std::string::npos);

    // Pixel doubling only for a loaded catalogue record; nothing is written before the refusal.
    json doubled = CustomContext();
    doubled["pixel_scale"] = 2;
    OpticsCase c;
    // The inner catch checks the message and rethrows, since EXPECT_THROW sees only the exception
    // type and would fail if the exception were swallowed.
    EXPECT_THROW(
        {
            try {
                ReadOpticsContextJson(doubled, c);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "C4D doubles the pixels of a loaded database record only");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(c.parameters.Size(), 0u);
    // For a custom projector only the scale 2 is refused. Other values are read without an error
    // and leave the quad-pixel flag off.
    for (const json& scale : {json(3), json(1)}) {
        json other = CustomContext();
        other["pixel_scale"] = scale;
        OpticsCase d;
        ReadOpticsContextJson(other, d);
        EXPECT_FALSE(d.parameters.GetBool(kProjectorQuadPixel));
    }
    json catalogue_doubled = CatalogueContext();
    catalogue_doubled["pixel_scale"] = 2;
    OpticsCase e;
    ReadOpticsContextJson(catalogue_doubled, e);
    // The doubling must reach both places: the parameter that an object would carry and the flag
    // of the resolved record.
    EXPECT_TRUE(e.parameters.GetBool(kProjectorQuadPixel));
    EXPECT_TRUE(e.resolved.quad_pixel_drive);
}

TEST(OpticsCase, RelationListsAndRows) {
    // Runs the whole context reader with the relations replaced, so the shape of the list is
    // tested along with its rows.
    const auto rows = [](const json& relations) {
        json context = CustomContext();
        context["relations"] = relations;
        OpticsCase c;
        ReadOpticsContextJson(context, c);
        return c.relations;
    };
    EXPECT_TRUE(rows(nullptr).empty());
    // A lone scalar counts as a list of one row. Having no readable keys, that row keeps the
    // defaults: lens 0 and loss -1.0.
    for (const json& single : {json(5), json("x")}) {
        const auto list = rows(single);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].IdLens, 0);
        EXPECT_EQ(list[0].LuminosityLossW, -1.0);
    }
    // An object counts as a list of its values, so the keys a and b give two rows.
    EXPECT_EQ(rows(json{{"b", {{"IdLens", 2}}}, {"a", {{"IdLens", 1}}}}).size(), 2u);

    // Each key counts only with its own kind; the row never fails.
    struct Case {
        json row;
        Int32 lens;
        bool is_default;
        double loss_w;
        std::string formula;
    };
    // Lens ids are cut towards zero: 7.9 gives 7 and -7.9 gives -7. IsDefault is read from a
    // number, so 1 sets it while a JSON true is ignored. A value of the wrong kind leaves the
    // field at its default instead of raising an error.
    const Case cases[] = {
        {{{"IdLens", 7.9}}, 7, false, -1.0, ""},
        {{{"IdLens", -7.9}}, -7, false, -1.0, ""},
        {{{"IdLens", "7"}}, 0, false, -1.0, ""},
        {{{"IsDefault", 1}}, 0, true, -1.0, ""},
        {{{"IsDefault", true}}, 0, false, -1.0, ""},
        {{{"LuminosityLossW", 4.5}}, 0, false, 4.5, ""},
        {{{"LuminosityLossW", "4.5"}}, 0, false, -1.0, ""},
        {{{"FormulaRatioLWSW", 2}}, 0, false, -1.0, ""},
        {{{"FormulaRatioLWSW", "SW*2"}}, 0, false, -1.0, "SW*2"},
        {json::array({1, 2}), 0, false, -1.0, ""},
    };
    for (const Case& c : cases) {
        // All four fields are compared for every case, so a key that spilled into another field
        // would show up too.
        const RelationRecord r = ReadRelationRowJson(c.row);
        EXPECT_EQ(r.IdLens, c.lens) << c.row;
        EXPECT_EQ(r.IsDefault, c.is_default) << c.row;
        EXPECT_EQ(r.LuminosityLossW, c.loss_w) << c.row;
        EXPECT_EQ(r.FormulaRatioLWSW, c.formula) << c.row;
    }
}

TEST(OpticsCase, InputsFillTheCalculationParameters) {
    OpticsCase c;
    ReadOpticsInputsJson(Inputs(), c);
    const BaseContainer& bc = c.parameters;
    // The mode letter L is stored as the number 2, the mode that works from the throw distance.
    EXPECT_EQ(bc.GetInt32(kProjectorCalcMode), 2);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorScreenWidth), 300.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorWidthRequest), 250.0);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorThrowDistance), 450.0);
    EXPECT_EQ(bc.GetFloat(kProjectorPixelSize), 1.0);
    EXPECT_EQ(bc.GetFloat(kProjectorIlluminance), 300.0);
    EXPECT_EQ(bc.GetFloat(kProjectorThrowRatio), 1.5);
    EXPECT_DOUBLE_EQ(bc.GetFloat(kProjectorSceneDistance), 600.0);
    EXPECT_TRUE(bc.Contains(kProjectorFreeFromTarget));
    EXPECT_FALSE(bc.GetBool(kProjectorFreeFromTarget));

    // A null count leaves the key out. The text entry must be written in each case; a missing
    // count and -1 give the same text, while 0 is a real count and is written as a digit.
    const auto cover_text = [](const json& count) {
        json inputs = Inputs();
        if (!count.is_null()) inputs["previous_lens_count"] = count;
        OpticsCase d;
        ReadOpticsInputsJson(inputs, d);
        EXPECT_TRUE(d.parameters.Contains(kProjectorLensCover));
        return d.parameters.GetString(kProjectorLensCover).Utf8();
    };
    EXPECT_EQ(cover_text(nullptr), "");
    EXPECT_EQ(cover_text(-1), "");
    EXPECT_EQ(cover_text(0), "0");
    EXPECT_EQ(cover_text(3), "3");

    json unknown = Inputs();
    // Mode names must match exactly; an unknown one raises runtime_error instead of falling back
    // to a default mode.
    unknown["mode"] = "sw";
    OpticsCase e;
    EXPECT_THROW(ReadOpticsInputsJson(unknown, e), std::runtime_error);
    json missing = Inputs();
    missing.erase("scene_dist_m");
    try {
        OpticsCase f;
        ReadOpticsInputsJson(missing, f);
        // Reached only if the reader accepts the incomplete inputs; without this line the test
        // would pass silently.
        ADD_FAILURE();
    } catch (const json::out_of_range& error) {
        EXPECT_NE(std::string(error.what()).find("key 'scene_dist_m' not found"), std::string::npos);
    }
}

TEST(OpticsCase, TheScopeOverridesThisThreadOnlyAndPutsBackOnEveryWayOut) {
    const testing::PreferencesScope prefs({{kPrefLensLoss, 1.0}});
    // A copy, not the pointer, so the comparisons below would notice any change to the stored
    // container.
    const BaseContainer stored = *GetWorldPluginData(kPreferencesId);
    OpticsCase c;
    ReadOpticsContextJson(CatalogueContext(), c);
    ASSERT_TRUE(ProjectorPreferences::LensLossPreference());
    ASSERT_EQ(InjectedOpticsRelations(), nullptr);
    try {
        const OpticsCaseScope scope(c, false);
        EXPECT_FALSE(ProjectorPreferences::LensLossPreference());
        EXPECT_EQ(InjectedOpticsRelations(), &c.relations);
        bool other_thread = false;
        // The thread is started and joined while the scope is alive, so its reading of true proves
        // that the override does not reach other threads.
        std::thread([&] { other_thread = ProjectorPreferences::LensLossPreference(); }).join();
        EXPECT_TRUE(other_thread);
        EXPECT_TRUE(*GetWorldPluginData(kPreferencesId) == stored);  // never rewritten
        // Leaves the scope by an exception, so the checks after the catch show that unwinding
        // restores the preference and the relations.
        throw std::runtime_error("failed evaluation");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(ProjectorPreferences::LensLossPreference());
    EXPECT_EQ(InjectedOpticsRelations(), nullptr);
    EXPECT_TRUE(*GetWorldPluginData(kPreferencesId) == stored);
}

}  // namespace
}  // namespace cinema
