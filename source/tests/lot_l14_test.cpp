// Lot "L14": the throw-ratio gauge and scale by name; dispatch, the surfaces and modes, the cover-count text
// read back, the integer and boolean inputs, the band limit and the catalogue sweep.
#include "function_catalogue/lot_l14.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "function_catalogue/calc_parity.h"
#include "lot_call.h"
#include "optics_test_fixture.h"
#include "parity_cases_checks.h"
#include "projector/optics/gauge_sweep.h"
#include "scratch_folder.h"
#include "text_mutations.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return ParityLotL14(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL14, function, input);
}

// The ranges do not overlap and are deliberately out of order: lens 2 is lowest, then lens 1, then
// lens 3. Tests pick windows by index, so kWindows[0] is lens 1 and kWindows[2] is lens 3.
const json kWindows = json::array({{{"lens_id", 1}, {"tr_min", 1.2}, {"tr_max", 2.0}},
                                   {{"lens_id", 2}, {"tr_min", 0.8}, {"tr_max", 1.0}},
                                   {{"lens_id", 3}, {"tr_min", 2.5}, {"tr_max", 3.0}}});

// A scale with lens 1 active and the ratio 1.5 inside its range; the fallbacks repeat that range.
// "max_bands" is left out, so a test that wants a limit adds it.
json ScaleInput() {
    return {{"fallback_hi", 2.0}, {"fallback_lo", 1.2},  {"custom_bounds", false}, {"lens_locked", false},
            {"tr", 1.5},          {"active_lens_id", 1}, {"windows", kWindows}};
}

TEST(LotL14Table, StandsInTheLotTableAfterL6) {
    const std::span<const ParityLot> lots = ParityLots();
    const ParityLot* lot = FindParityLot(lots, "L14");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL14);
    // Lot names are case sensitive, and a name not found gives a null pointer. The two checks
    // below compare addresses within the table, which is the order of the lots.
    EXPECT_EQ(FindParityLot(lots, "l14"), nullptr);
    EXPECT_LT(FindParityLot(lots, "L6"), lot);
    EXPECT_GT(FindParityLot(lots, "L17"), lot);
}

TEST(LotL14Dispatch, UnknownNamesAreRefusedWithTheirName) {
    // Each name is close to a real one but differs in case or by an added character. The input is
    // an empty object, so the name is refused before any key is asked for.
    for (const char* name : {"trEditable", "DBScan", "DbScan2", "GaugeLensPicks", "BuildTRScale", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("generator: no L14 function ") + name);
    }
}

TEST(LotL14, WhereTheThrowRatioIsEditable) {
    struct Row {
        const char* surface;
        const char* mode;
        bool editable;
    };
    // The gauge in the viewport lets the ratio be edited in SW and L, the attribute scale in L
    // alone. SW is the mode on which the two surfaces differ.
    for (const Row& r : {Row{"ViewportGauge", "SW", true}, Row{"ViewportGauge", "L", true},
                         Row{"ViewportGauge", "Pixel", false}, Row{"ViewportGauge", "Lux", false},
                         Row{"AttributeScale", "L", true}, Row{"AttributeScale", "SW", false},
                         Row{"AttributeScale", "Pixel", false}, Row{"AttributeScale", "Lux", false}}) {
        EXPECT_EQ(Call("TrEditable", {{"surface", r.surface}, {"mode", r.mode}}), r.editable)
            << r.surface << " " << r.mode;
    }
    // The surface is judged before the mode is read.
    EXPECT_EQ(ErrorOf("TrEditable", {{"surface", "viewportgauge"}}), "unknown surface: viewportgauge");
    // The trailing space is not trimmed. The mode 4 has the wrong type as well, but the surface is
    // reported because it is judged first.
    EXPECT_EQ(ErrorOf("TrEditable", {{"surface", "AttributeScale "}, {"mode", 4}}),
              "unknown surface: AttributeScale ");
    EXPECT_EQ(ErrorOf("TrEditable", {{"surface", 0}, {"mode", "L"}}),
              "[json.exception.type_error.302] type must be string, but is number");
    EXPECT_EQ(ErrorOf("TrEditable", {{"surface", "ViewportGauge"}, {"mode", "l"}}), "unknown mode: l");
}

TEST(LotL14, MountedLensesAndCoverage) {
    // Unlocked, a lens counts as mounted for any count but 0, and that includes -1. Locked, it
    // counts as mounted even with a count of 0.
    for (const int count : {0, 1, -1, 5}) {
        EXPECT_EQ(Call("LensMounted", {{"lens_locked", false}, {"cover_count", count}}), count != 0) << count;
        EXPECT_EQ(Call("LensMounted", {{"lens_locked", true}, {"cover_count", count}}), true) << count;
    }
    // Integers are cut toward zero: 0.9 is a count of 0.
    EXPECT_EQ(Call("LensMounted", {{"lens_locked", false}, {"cover_count", 0.9}}), false);
    // A boolean input does not accept the number 0, though an integer input does accept true, as
    // the coverage rows below show.
    EXPECT_EQ(ErrorOf("LensMounted", {{"lens_locked", 0}, {"cover_count", 1}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
    EXPECT_EQ(ErrorOf("LensMounted", {{"lens_locked", true}}),
              "[json.exception.out_of_range.403] key 'cover_count' not found");

    struct Row {
        // Held as json so that one table can mix integers, fractions and a boolean.
        json count;
        const char* state;
    };
    // Zero and below read as None, 1 as One, anything higher as Several. Fractions are cut first:
    // 1.5 becomes 1 and gives One, 2.9 becomes 2 and gives Several. The value 1e20 is beyond any
    // int and still has to end as Several, and true counts as 1.
    for (const Row& r : {Row{0, "None"}, Row{-3, "None"}, Row{1, "One"}, Row{2, "Several"}, Row{7, "Several"},
                         Row{2.9, "Several"}, Row{1.5, "One"}, Row{1e20, "Several"}, Row{true, "One"}}) {
        EXPECT_EQ(Call("CoverageState", {{"cover_count", r.count}}), r.state) << r.count.dump();
    }
    EXPECT_EQ(ErrorOf("CoverageState", {{"cover_count", "1"}}),
              "[json.exception.type_error.302] type must be number, but is string");
}

TEST(LotL14, BarsAndTheirOrder) {
    // An end that is zero, negative or absent counts as not given, and the other end stands in for
    // it: 0 and 1.2 give a bar from 1.2 to 1.2. With neither end usable the result is null.
    EXPECT_EQ(Call("GaugeBarSpan", {{"window", {{"tr_min", 0}, {"tr_max", 1.2}}}}), json({1.2, 1.2}));
    EXPECT_EQ(Call("GaugeBarSpan", {{"window", {{"tr_min", 0.8}}}}), json({0.8, 0.8}));
    EXPECT_EQ(Call("GaugeBarSpan", {{"window", json::object()}}), nullptr);
    EXPECT_EQ(Call("GaugeBarSpan", {{"window", {{"tr_min", -1}, {"tr_max", 0}}}}), nullptr);
    EXPECT_EQ(ErrorOf("GaugeBarSpan", {{"window", {{"tr_min", "1"}}}}),
              "[json.exception.type_error.302] type must be number, but is string");

    // A single window has nothing to be ordered against, so the list comes back empty instead of
    // holding index 0.
    EXPECT_EQ(Call("GaugeBarOrder", {{"windows", json::array({kWindows[0]})}}), json::array());
    EXPECT_EQ(Call("GaugeBarOrder", {{"windows", json::array()}}), json::array());
    // The result holds indices into "windows", not lens ids. Here 1, 0, 2 stands for lenses 2, 1
    // and 3, from the lowest range to the highest.
    EXPECT_EQ(Call("GaugeBarOrder", {{"windows", kWindows}}), json({1, 0, 2}));
}

TEST(LotL14, ChangesAndClicksOnTheGauge) {
    struct Row {
        const char* mode;
        double current;
        double wanted;
        bool applies;
    };
    // A change applies in SW and L when the new ratio differs from the current one and lies above
    // 0.001: 0.001 itself is refused and 0.0011 passes. The comparison has no tolerance, so a step
    // of 1e-9 still counts as a change.
    for (const Row& r :
         {Row{"L", 1.5, 1.5, false}, Row{"L", 1.5, 0.001, false}, Row{"Pixel", 1.5, 1.6, false},
          Row{"Lux", 1.5, 1.6, false}, Row{"SW", 1.5, 1.6, true}, Row{"L", 1.5, 0.0011, true},
          Row{"L", 1.5, 1.5 + 1e-9, true}}) {
        EXPECT_EQ(
            Call("GaugeTrChangeApplies", {{"mode", r.mode}, {"current_tr", r.current}, {"new_tr", r.wanted}}),
            r.applies)
            << r.mode << " " << r.wanted;
    }

    const json window = kWindows[0];
    // Clicking the current lens while 1.5 is already within its 1.2 to 2.0 does nothing, and "tr"
    // is then 0.0 as a filler that goes with move_tr false.
    EXPECT_EQ(Call("GaugeLensPick", {{"current_lens_id", 1}, {"current_tr", 1.5}, {"window", window}}),
              (json{{"move_tr", false}, {"tr", 0.0}, {"switch_lens", false}, {"is_auto_switch", false}}));
    // The same lens with the ratio outside its range: the ratio moves to the geometric middle, the
    // square root of 1.2 * 2.0, about 1.549, and not to the arithmetic 1.6.
    const json back =
        Call("GaugeLensPick", {{"current_lens_id", 1}, {"current_tr", 2.5}, {"window", window}});
    EXPECT_EQ(back["move_tr"], true);
    EXPECT_DOUBLE_EQ(back["tr"].get<double>(), std::sqrt(1.2 * 2.0));
    // Another lens is switched to, and as 1.5 lies outside its 2.5 to 3.0 the ratio goes to its
    // geometric middle, about 2.739.
    const json other =
        Call("GaugeLensPick", {{"current_lens_id", 1}, {"current_tr", 1.5}, {"window", kWindows[2]}});
    EXPECT_EQ(other["switch_lens"], true);
    EXPECT_EQ(other["is_auto_switch"], true);
    EXPECT_DOUBLE_EQ(other["tr"].get<double>(), std::sqrt(2.5 * 3.0));
}

TEST(LotL14, ScaleBandLimit) {
    const json unlimited = Call("BuildTrScale", ScaleInput());
    // The size must hold before later checks index the bands, so this one stops the test. The axis
    // runs from the lowest start, 0.8 of lens 2, to the highest end, 3.0 of lens 3.
    ASSERT_EQ(unlimited["bands"].size(), 3u);
    EXPECT_EQ(unlimited["axis_min"], 0.8);
    EXPECT_EQ(unlimited["axis_max"], 3.0);
    // No limit, 0 and any value outside 1 to 23 run as 24.
    for (const json& limit : {json(0), json(24), json(-3), json(99), json(1e12)}) {
        json input = ScaleInput();
        input["max_bands"] = limit;
        EXPECT_EQ(Call("BuildTrScale", input), unlimited) << limit.dump();
    }
    json one = ScaleInput();
    one["max_bands"] = 1.7;  // cut to 1
    const json single = Call("BuildTrScale", one);
    ASSERT_EQ(single["bands"].size(), 1u);
    // The band that remains is the active lens 1, not lens 2, whose range starts lowest.
    EXPECT_EQ(single["bands"][0]["lens_id"], 1);
    one["max_bands"] = "2";
    EXPECT_EQ(ErrorOf("BuildTrScale", one),
              "[json.exception.type_error.302] type must be number, but is string");

    // Keys are read in order: the high fallback first, the windows last.
    EXPECT_EQ(ErrorOf("BuildTrScale", json::object()),
              "[json.exception.out_of_range.403] key 'fallback_hi' not found");
    // Two things are wrong at once: the windows are gone and custom_bounds is a number. The error
    // names the boolean, which shows that it is read before the windows.
    json no_windows = ScaleInput();
    no_windows.erase("windows");
    no_windows["custom_bounds"] = 1;
    EXPECT_EQ(ErrorOf("BuildTrScale", no_windows),
              "[json.exception.type_error.302] type must be boolean, but is number");
}

class LotL14SweepTest : public testing::OpticsObjectTest {};

TEST_F(LotL14SweepTest, DbScanIsTheGaugeSweep) {
    const json sweep = Call("DbScan", json::object());
    // Stops the test if the key is absent, because indexing a const json object with a missing key
    // is undefined.
    ASSERT_TRUE(sweep.contains("models"));
    // Without this, two empty sweeps would compare equal and the test would pass without having
    // looked at a model.
    EXPECT_FALSE(sweep["models"].empty());
    EXPECT_EQ(sweep, gauge_sweep::DbScan());
    // The input is not read.
    EXPECT_EQ(Call("DbScan", {{"anything", 1}}), sweep);
}

// Mutated cases files of the lot through the runner: every run ends in a report or an error.
TEST(LotL14, MutatedCasesEndInAReportOrAnError) {
    common_ketra::testing::ScratchFolder folder;
    // Fragments for the mutations: keys and a surface name the lot reads, and the largest 32-bit
    // signed integer to strain ids and counts.
    const std::vector<std::string> tokens = text_mutations::JsonTokens(
        {"\"windows\"", "\"max_bands\"", "\"cover_count\"", "\"mode\"", "\"surface\"", "\"lens_id\"",
         "\"tr_min\"", "\"ViewportGauge\"", "2147483647"});
    // The first seed covers the nested windows, some with an end missing; the second covers the
    // text, boolean and integer inputs.
    const std::vector<std::string> seeds = {
        R"({"cases": [{"function": "BuildTrScale", "input": {"max_bands": 2, "fallback_hi": 2.0,
            "fallback_lo": 1.2, "custom_bounds": true, "lens_locked": false, "tr": 1.5, "active_lens_id": 1,
            "windows": [{"lens_id": 1, "tr_min": 1.2, "tr_max": 2.0}, {"lens_id": 2, "tr_min": 0.8}]}},
            {"function": "GaugeBarOrder", "input": {"windows": [{"tr_min": 1}, {"tr_max": 1.01}, {}]}}]})",
        R"({"cases": [{"function": "TrEditable", "input": {"surface": "ViewportGauge", "mode": "SW"}},
            {"function": "LensMounted", "input": {"lens_locked": false, "cover_count": -1}}, {"function":
            "GaugeLensPick", "input": {"current_lens_id": 1, "current_tr": 2.5, "window": {"lens_id": 1,
            "tr_min": 1.2, "tr_max": 2.0}}}]})",
    };
    // The fixed seed makes each run try the same sequence of mutations.
    std::mt19937 rng(2077);
    for (int i = 0; i < 100; ++i) {
        // The index alternates between the two seeds, so each is mutated 50 times.
        const std::string text = text_mutations::Mutate(seeds[i % seeds.size()], tokens, rng);
        // The mutated text is printed on a failure, so a single case can be replayed without
        // running the ones before it.
        EXPECT_EQ(parity_cases_checks::ParityRunFault(text, "L14", ParityLots(), folder.path()), "") << text;
    }
}

}  // namespace
}  // namespace cinema
