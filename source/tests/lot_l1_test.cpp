/*
 * Checks a function catalogue entry that takes a function name and a JSON input and answers with
 * JSON, together with the readers and the writer that turn JSON into lens windows and relation
 * records and back. Calls go through two thin helpers: one returns the answer and lets exceptions
 * out, the other returns the error text. The cases first settle how single values are converted,
 * then build on that for windows made from relations, their sorting and the light-loss
 * interpolation. The tests share one constant input and no state that changes, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "function_catalogue/lot_l1.h"
#include "lot_call.h"
#include "projector/optics/gauge_json.h"

namespace cinema {
namespace {

using nlohmann::json;

// Exceptions pass straight through, which is what lets the tests below check their type with
// EXPECT_THROW.
json Call(const std::string& function, const json& input) {
    return ParityLotL1(function, input);
}

// Used where the lot words the error itself, so the exact text can be compared.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL1, function, input);
}

// The formula has a decimal comma: 1,5*SW with a width of 2 m has to give 3.0, which the last test
// checks. The same input also goes along with wrong function names, so there the name alone can be
// the reason for the refusal.
const json kFormulaInput = {
    {"matrix_v", 1080}, {"matrix_h", 1920}, {"l_m", 0}, {"sw_m", 2}, {"formula", "1,5*SW"}};

TEST(LotL1, LensWindowJson) {
    // Holds the ten keys the writer puts out, so a key lost on the way in or out breaks the
    // comparison below.
    const json window = {
        {"lens_id", 4},       {"tr_min", 1.2},         {"tr_max", 1.8},         {"fit", 2},
        {"is_default", true}, {"commercial_min", 1.1}, {"commercial_max", 1.9}, {"formula_min", 1.2},
        {"formula_max", 1.8}, {"has_formulas", true}};
    // JSON equality takes 2 and 2.0 as equal, so this proves the values but not their number
    // types.
    EXPECT_EQ(WriteLensWindowJson(ReadGaugeWindowJson(window)), window);
    // The dumped text does pin the number types: ratios must come out as 0.0 and ids as 0. The
    // keys stand in alphabetical order because the library's default object sorts them.
    EXPECT_EQ(WriteLensWindowJson(ReadGaugeWindowJson(json::object())).dump(),
              R"({"commercial_max":0.0,"commercial_min":0.0,"fit":0,"formula_max":0.0,"formula_min":0.0,)"
              R"("has_formulas":false,"is_default":false,"lens_id":0,"tr_max":0.0,"tr_min":0.0})");
    // An integer takes a floating number (truncated toward zero) or a boolean.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"lens_id", 3.9}}).lens_id, 3);
    // Tells truncation from rounding down, which would give -4.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"lens_id", -3.9}}).lens_id, -3);
    // A boolean is accepted for an integer field, but not for a floating one, and a number is not
    // accepted for a boolean field; the next lines hold both refusals.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"fit", true}}).fit, 1);
    EXPECT_THROW(ReadGaugeWindowJson(json{{"tr_min", true}}), json::type_error);
    EXPECT_THROW(ReadGaugeWindowJson(json{{"is_default", 1}}), json::type_error);
    EXPECT_THROW(ReadGaugeWindowJson(json{{"lens_id", "4"}}), json::type_error);
    // Out of range, as the top-level integer keys: floating numbers go to the nearest end, integers keep
    // their low 32 bits.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"lens_id", 1e20}}).lens_id, 2147483647);
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // int literal.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"fit", -1e300}}).fit, -2147483647 - 1);
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1. The same value as a floating number would
    // end at 2147483647 instead.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"lens_id", 4294967297u}}).lens_id, 1);
    // NaN has no nearest end and becomes 0.
    EXPECT_EQ(ReadGaugeWindowJson(json{{"lens_id", std::nan("")}}).lens_id, 0);
    // IsDefault goes through the integer conversion before it becomes a flag: 1e-300 is not zero,
    // yet it truncates to 0 and so reads as false.
    const common_ketra::RelationRecord huge = ReadLensRelationJson(
        {{"IdProjector", 1e10}, {"IdLens", -1e10}, {"IsDefault", 1e-300}, {"PriorityLensesRange", 3e9}});
    EXPECT_EQ(huge.IdProjector, 2147483647);
    EXPECT_EQ(huge.IdLens, -2147483647 - 1);
    EXPECT_FALSE(huge.IsDefault);
    EXPECT_EQ(huge.PriorityLensesRange, 2147483647);
    EXPECT_EQ(Call("LensesOfferedInMenu", {{"lens_locked", true},
                                           {"active_lens_id", 1e12},
                                           {"tr", 1},
                                           {"windows", nullptr},
                                           {"sorted_lens_ids", {1e12, -1e12, 7.9}}}),
              json::array({2147483647, -2147483647 - 1, 7}));

    // Lists: an array in order, an object in key order, null empty, anything else fails as no object.
    const auto ids = [](const std::vector<common_ketra::LensWindow>& windows) {
        // Keeps the order of the windows, since the order is what the comparisons below are about.
        std::vector<int> out;
        for (const auto& w : windows) out.push_back(w.lens_id);
        return out;
    };
    // The array order 2, 1 survives; nothing is sorted by id.
    EXPECT_EQ(ids(ReadGaugeWindowsJson(json::array({{{"lens_id", 2}}, {{"lens_id", 1}}}))),
              (std::vector<int>{2, 1}));
    // "b" is written first, but the object iterates by key, so the window of "a" comes out first.
    EXPECT_EQ(ids(ReadGaugeWindowsJson(json{{"b", {{"lens_id", 2}}}, {"a", {{"lens_id", 1}}}})),
              (std::vector<int>{1, 2}));
    EXPECT_TRUE(ReadGaugeWindowsJson(nullptr).empty());
    EXPECT_THROW(ReadGaugeWindowsJson(json(5)), json::type_error);
}

TEST(LotL1, RelationJson) {
    const common_ketra::RelationRecord empty = ReadLensRelationJson(json::object());
    EXPECT_EQ(empty.IdProjector, 0);
    EXPECT_EQ(empty.IdLens, 0);
    EXPECT_EQ(empty.CommercialRatioMin, 0.0);
    EXPECT_EQ(empty.CommercialRatioMax, 0.0);
    EXPECT_TRUE(empty.FormulaRatioLWSW.empty() && empty.FormulaRatioLTL.empty());
    EXPECT_FALSE(empty.IsDefault);
    EXPECT_EQ(empty.PriorityLensesRange, 0);
    // A missing loss reads as -1 and not as 0, so it stays distinct from a lens that loses no
    // light.
    EXPECT_EQ(empty.LuminosityLossW, -1.0);
    EXPECT_EQ(empty.LuminosityLossT, -1.0);
    // A relation without ratios or formulas still evaluates without an error and gives the same
    // window as a default constructed one.
    EXPECT_EQ(Call("EvaluateLensThrowWindow", {{"matrix_v", 1080},
                                               {"matrix_h", 1920},
                                               {"l_m", 0},
                                               {"sw_m", 3},
                                               {"mode", "SW"},
                                               {"relation", json::object()}}),
              WriteLensWindowJson(common_ketra::LensWindow{}));

    // The four formulas are four different letters, so the joined "abcd" further down shows that
    // each text landed in its own field.
    const common_ketra::RelationRecord r = ReadLensRelationJson({{"IdProjector", 7},
                                                                 {"IdLens", 3},
                                                                 {"CommercialRatioMin", 1.2},
                                                                 {"CommercialRatioMax", 1.8},
                                                                 {"FormulaRatioLWSW", "a"},
                                                                 {"FormulaRatioLTSW", "b"},
                                                                 {"FormulaRatioLWL", "c"},
                                                                 {"FormulaRatioLTL", "d"},
                                                                 {"IsDefault", 2},
                                                                 {"PriorityLensesRange", 5},
                                                                 {"LuminosityLossW", 12}});
    EXPECT_EQ(r.IdProjector, 7);
    EXPECT_EQ(r.IdLens, 3);
    EXPECT_EQ(r.CommercialRatioMax, 1.8);
    EXPECT_EQ(r.FormulaRatioLWSW + r.FormulaRatioLTSW + r.FormulaRatioLWL + r.FormulaRatioLTL, "abcd");
    EXPECT_TRUE(r.IsDefault);  // an integer, true when not 0
    EXPECT_EQ(r.PriorityLensesRange, 5);
    EXPECT_EQ(r.LuminosityLossW, -1.0);  // not read from JSON
    EXPECT_TRUE(ReadLensRelationJson({{"IsDefault", true}}).IsDefault);
    // Text fields take no number; there is no conversion as there is between numbers and booleans.
    EXPECT_THROW(ReadLensRelationJson({{"FormulaRatioLWSW", 2}}), json::type_error);
}

TEST(LotL1, WindowsOfRelations) {
    // One relation covers three outcomes: "x" cannot be evaluated, "2" is a constant, and "0,5*L"
    // depends on the distance and has a decimal comma.
    const json relation = {{"IdLens", 9},
                           {"CommercialRatioMin", 1.2},
                           {"CommercialRatioMax", 1.8},
                           {"FormulaRatioLWSW", "x"},
                           {"FormulaRatioLTSW", "2"},
                           {"FormulaRatioLWL", "0,5*L"}};
    // The matrix and the relation stay fixed, so differences between the results come from the
    // mode and the two lengths.
    const auto window = [&](const char* mode, double sw_m, double l_m) {
        return Call("EvaluateLensThrowWindow", {{"matrix_v", 1080},
                                                {"matrix_h", 1920},
                                                {"l_m", l_m},
                                                {"sw_m", sw_m},
                                                {"mode", mode},
                                                {"relation", relation}});
    };
    // The wide formula fails and keeps the commercial end; the tele formula gives 2.
    const json sw = window("SW", 3, 0);
    // The window mixes its sources end by end: the lower end falls back to the commercial 1.2,
    // while the upper end takes the formula's 2.0 although the commercial maximum is 1.8.
    EXPECT_EQ(sw["tr_min"], 1.2);
    EXPECT_EQ(sw["tr_max"], 2.0);
    // A formula end that could not be evaluated is reported as 0, while has_formulas stays true
    // with one of the two ends evaluated.
    EXPECT_EQ(sw["formula_min"], 0.0);
    EXPECT_EQ(sw["formula_max"], 2.0);
    EXPECT_EQ(sw["has_formulas"], true);
    EXPECT_EQ(sw["lens_id"], 9);
    // "Pixel" and "Lux" use the screen-width formulas too.
    EXPECT_EQ(window("Pixel", 3, 0), sw);
    EXPECT_EQ(window("Lux", 3, 0), sw);
    // "L" uses the distance formulas, and only above 1 mm.
    EXPECT_EQ(window("L", 3, 5)["formula_min"], 2.5);
    // 0.0005 m is half a millimetre, so the formula is not used; evaluated, it would have given
    // 0.00025 rather than 0.
    EXPECT_EQ(window("L", 3, 0.0005)["formula_min"], 0.0);
    // Without a screen width even the constant formula "2" gives no end, and the distance of 5 m
    // does not stand in for the width.
    EXPECT_EQ(window("SW", 0, 5)["formula_max"], 0.0);
    // Mode names are case sensitive. The lot words this error itself, whereas a mode that is not a
    // string, as in the next check, fails inside the JSON library.
    EXPECT_EQ(ErrorOf("EvaluateLensThrowWindow", {{"matrix_v", 1080},
                                                  {"matrix_h", 1920},
                                                  {"l_m", 0},
                                                  {"sw_m", 3},
                                                  {"mode", "sw"},
                                                  {"relation", relation}}),
              "unknown mode: sw");
    EXPECT_THROW(Call("EvaluateLensThrowWindow", {{"matrix_v", 1080},
                                                  {"matrix_h", 1920},
                                                  {"l_m", 0},
                                                  {"sw_m", 3},
                                                  {"mode", 0},
                                                  {"relation", relation}}),
                 json::type_error);

    // Commercial bounds stored reversed are ordered in the window only.
    const json reversed = Call("EvaluateLensThrowWindow",
                               {{"matrix_v", 1080},
                                {"matrix_h", 1920},
                                {"l_m", 0},
                                {"sw_m", 3},
                                {"mode", "SW"},
                                {"relation", {{"CommercialRatioMin", 2.0}, {"CommercialRatioMax", 1.0}}}});
    // Only the effective ends are swapped; commercial_min keeps the stored 2.0, so a reader of the
    // commercial fields must not count on min <= max.
    EXPECT_EQ(reversed["tr_min"], 1.0);
    EXPECT_EQ(reversed["tr_max"], 2.0);
    EXPECT_EQ(reversed["commercial_min"], 2.0);

    const auto collect = [](const json& relations, int id) {
        return Call("CollectLensThrowWindows", {{"relations", relations},
                                                {"matrix_v", 1080},
                                                {"matrix_h", 1920},
                                                {"l_m", 0},
                                                {"sw_m", 3},
                                                {"mode", "SW"},
                                                {"id_projector", id}});
    };
    // Both a null list and a list without a relation of the projector give an empty array rather
    // than an error.
    EXPECT_EQ(collect(nullptr, 1), json::array());
    EXPECT_EQ(collect(json::array({{{"IdProjector", 2}, {"IdLens", 1}}}), 1), json::array());
    // Priority, then the default relation, then the commercial minimum; relations of other projectors
    // skipped.
    const json relations = json::array({
        {{"IdProjector", 1}, {"IdLens", 10}, {"PriorityLensesRange", 2}, {"CommercialRatioMin", 0.5}},
        {{"IdProjector", 1}, {"IdLens", 11}, {"PriorityLensesRange", 1}, {"CommercialRatioMin", 2.0}},
        {{"IdProjector", 2}, {"IdLens", 12}, {"PriorityLensesRange", 0}},
        {{"IdProjector", 1},
         {"IdLens", 13},
         {"PriorityLensesRange", 1},
         {"CommercialRatioMin", 3.0},
         {"IsDefault", 1}},
        {{"IdProjector", 1}, {"IdLens", 14}, {"PriorityLensesRange", 1}, {"CommercialRatioMin", 1.0}},
    });
    std::vector<int> order;
    for (const json& w : collect(relations, 1)) order.push_back(w["lens_id"]);
    // Lens 13 leads priority 1 as the default despite its minimum of 3.0; then 14 (1.0) comes
    // before 11 (2.0). Lens 10 is last because priority 2 outweighs its minimum of 0.5, the lowest
    // of the four. Lens 12 belongs to projector 2 and is left out in spite of priority 0.
    EXPECT_EQ(order, (std::vector<int>{13, 14, 11, 10}));
    // The matrix keys are missing too, so a type_error instead of out_of_range shows that the bad
    // relation is met before those keys are looked up.
    EXPECT_THROW(Call("CollectLensThrowWindows", {{"relations", {1}}, {"mode", "SW"}}), json::type_error);
}

// Two functions answer nearly the same question under different key names and with different
// rules. Code that swaps one for the other changes results for unknown losses and for very small
// ratios.
TEST(LotL1, LossesDifferForUnknownValues) {
    const json unknown = {
        {"tr", 1.2}, {"commercial_max", 2}, {"commercial_min", 1}, {"loss_t", -1}, {"loss_w", -1}};
    EXPECT_EQ(Call("LensLightLossPercent", unknown), 0.0);
    // The same numbers as above: with both losses unknown this function passes the -1 on, while
    // the other one answers 0.
    const json unknown_ratio = {
        {"throw_ratio", 1.2}, {"ratio_max", 2}, {"ratio_min", 1}, {"loss_t", -1}, {"loss_w", -1}};
    EXPECT_EQ(Call("LuminosityLossAtThrowRatio", unknown_ratio), -1.0);
    // The lot's own interpolation neither orders the ratios nor raises the lower one nor clamps.
    const auto loss = [](double w, double t, double lo, double hi, double x) {
        // The wide loss w belongs to the lower ratio and the tele loss t to the upper one.
        return Call("LuminosityLossAtThrowRatio",
                    {{"throw_ratio", x}, {"ratio_max", hi}, {"ratio_min", lo}, {"loss_t", t}, {"loss_w", w}})
            .get<double>();
    };
    // 1.5 is halfway from 1 to 2, so the result is halfway from 10 to 20.
    EXPECT_EQ(loss(10, 20, 1, 2, 1.5), 15.0);
    EXPECT_EQ(loss(10, 20, 2, 1, 1.5), 10.0);         // hi <= lo: the wide loss
    EXPECT_EQ(loss(10, 20, 0.001, 1, 0.5005), 15.0);  // no floor at 0.01
    // With the tele loss unknown the wide loss holds for the whole range instead of being
    // interpolated towards -1.
    EXPECT_EQ(loss(10, -1, 1, 2, 1.5), 10.0);
    // Here the lower ratio 0.001 is raised to 0.01 first: 10 + 0.4905 / 0.99 * 10 is about 14.95,
    // against exactly 15 from the function without that floor.
    EXPECT_DOUBLE_EQ(Call("LensLightLossPercent", {{"tr", 0.5005},
                                                   {"commercial_max", 1},
                                                   {"commercial_min", 0.001},
                                                   {"loss_t", 20},
                                                   {"loss_w", 10}})
                         .get<double>(),
                     10.0 + (0.5005 - 0.01) / (1 - 0.01) * 10.0);
}

TEST(LotL1, InputErrors) {
    // Function names must match in case as well, and an unknown name is reported back word for
    // word, even when it is empty.
    EXPECT_EQ(ErrorOf("evaluateLensFormula", kFormulaInput), "unknown function: evaluateLensFormula");
    EXPECT_EQ(ErrorOf("", kFormulaInput), "unknown function: ");
    EXPECT_EQ(Call("EvaluateLensFormula", kFormulaInput), 3.0);

    // Errors the JSON library words itself: only their kind is checked.
    struct Bad {
        const char* function;
        json input;
        bool missing_key;  // out_of_range rather than type_error
    };
    // A row breaks its input in one way: a key left out, an array where an object is needed, or a
    // value of the wrong type. Looking up a key in an array counts as a type error, not as a
    // missing key.
    const Bad bad[] = {
        {"EvaluateLensFormula", {{"matrix_v", 1080}}, true},
        {"EvaluateLensFormula", json::array(), false},
        {"EvaluateLensFormula",
         {{"matrix_v", 1080}, {"matrix_h", 1920}, {"l_m", true}, {"sw_m", 2}, {"formula", "1"}},
         false},
        {"EvaluateLensFormula",
         {{"matrix_v", 1080}, {"matrix_h", 1920}, {"l_m", 0}, {"sw_m", 2}, {"formula", 1}},
         false},
        {"StatusFromCoverCount", {{"has_projector", 1}, {"is_custom", false}, {"cover_count", 0}}, false},
        {"StatusFromCoverCount",
         {{"has_projector", true}, {"is_custom", false}, {"cover_count", "0"}},
         false},
        {"LensesOfferedInMenu",
         {{"lens_locked", true},
          {"active_lens_id", 0},
          {"tr", 1},
          {"windows", nullptr},
          {"sorted_lens_ids", 1}},
         false},
        {"LensWindowCovers", {{"tr", 1.5}, {"window", 1}}, false},
        {"LensWindowCovers", json::array(), false},
        {"ChooseLensForThrowRatio", {{"current_lens_id", 0}, {"tr", 1}, {"sorted_windows", "x"}}, false},
    };
    // The function and the input are added to the message because the failing line is the same for
    // the whole table.
    for (const Bad& b : bad) {
        if (b.missing_key) {
            EXPECT_THROW(Call(b.function, b.input), json::out_of_range) << b.function << " " << b.input;
        } else {
            EXPECT_THROW(Call(b.function, b.input), json::type_error) << b.function << " " << b.input;
        }
    }

    // An integer input takes a boolean and a floating number.
    EXPECT_EQ(
        Call("StatusFromCoverCount", {{"has_projector", true}, {"is_custom", false}, {"cover_count", false}}),
        "OutOfRange");
    // 0.7 is cut to 0 and gives the same status as the count false above; rounding would have made
    // it 1.
    EXPECT_EQ(
        Call("StatusFromCoverCount", {{"has_projector", true}, {"is_custom", false}, {"cover_count", 0.7}}),
        "OutOfRange");
}

}  // namespace
}  // namespace cinema
