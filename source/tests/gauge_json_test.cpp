/*
 * Checks the JSON side of the throw-ratio gauge, from reading lens windows and mode names to
 * writing lens picks and the scale's bands. Reading is lenient about absent members, which take
 * defaults, but strict about types, where a wrong one throws. The later tests feed windows built
 * in code to the functions that decide whether a throw ratio applies, where a picked lens moves
 * it, and which bands and axis the scale gets. Expected decimals are rounded to four places, hence
 * the tolerance of 5e-5.
 */
#include "projector/optics/gauge_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lens_windows_fixture.h"
#include "projector/record/projector_params.h"

namespace cinema {
namespace {

using common_ketra::LensWindow;
using nlohmann::json;

using testing::Window;

TEST(GaugeJson, WindowsReadWithDefaults) {
    const LensWindow empty = ReadGaugeWindowJson(json::object());
    EXPECT_EQ(empty.lens_id, 0);
    EXPECT_EQ(empty.tr_min, 0.0);
    EXPECT_EQ(empty.tr_max, 0.0);
    EXPECT_FALSE(empty.is_default);
    EXPECT_FALSE(empty.has_formulas);
    EXPECT_TRUE(WriteGaugeBarSpanJson(empty).is_null());

    // A single bound stands for both ends, so a lens given only 2.5 spans [2.5, 2.5]. With neither
    // bound, as above, the span is null.
    EXPECT_EQ(WriteGaugeBarSpanJson(ReadGaugeWindowJson({{"tr_max", 2.5}})), json::array({2.5, 2.5}));
    EXPECT_EQ(WriteGaugeBarSpanJson(ReadGaugeWindowJson({{"tr_min", 0.8}})), json::array({0.8, 0.8}));
    EXPECT_EQ(WriteGaugeBarSpanJson(ReadGaugeWindowJson({{"tr_min", 0.8}, {"tr_max", 1.2}})),
              json::array({0.8, 1.2}));

    EXPECT_TRUE(ReadGaugeWindowsJson(nullptr).empty());
    // An empty object isn't dropped: it becomes a default window and keeps its place, so the lens
    // with id 4 stays at index 1.
    EXPECT_EQ(ReadGaugeWindowsJson(json::array({json::object(), {{"lens_id", 4}}})).at(1).lens_id, 4);
    EXPECT_THROW(ReadGaugeWindowsJson(json(3)), json::type_error);
    // A number written as a string is refused, not converted.
    EXPECT_THROW(ReadGaugeWindowJson({{"tr_max", "2"}}), json::type_error);
}

TEST(GaugeJson, CalcModes) {
    EXPECT_EQ(ParseCalcMode("SW"), 1);
    EXPECT_EQ(ParseCalcMode("L"), 2);
    EXPECT_EQ(ParseCalcMode("Pixel"), 3);
    EXPECT_EQ(ParseCalcMode("Lux"), 4);
    // Names must match exactly, including case. The error repeats the rejected text, even when
    // that is empty.
    for (const char* text : {"sw", "", "pixel"}) {
        try {
            ParseCalcMode(text);
            // Reached only when nothing was thrown; without it, an accepted name would pass the
            // test unnoticed.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("unknown mode: ") + text);
        }
    }
    EXPECT_THROW(ParseCalcMode(json(1)), json::type_error);
}

TEST(GaugeJson, ThrowRatioChangesApplyInTheLengthModes) {
    struct Case {
        Int32 mode;
        double current, wanted;
        bool applies;
    } cases[] = {
        {0, 1.0, 1.5, true},  // an unset mode counts as "SW"
        {1, 1.0, 1.5, true}, {2, 1.0, 1.5, true},  {3, 1.0, 1.5, false},    {4, 1.0, 1.5, false},
        {7, 1.0, 1.5, true}, {2, 1.0, 1.0, false}, {2, 1.0, 0.0005, false},
    };
    // Modes 3 and 4 refuse the change, and the other values tried accept it, even the out-of-range
    // 7. The last two cases fail in an accepting mode: one wants the ratio already set, the other
    // a ratio of 0.0005, too close to zero.
    for (const Case& c : cases) {
        BaseContainer bc;
        bc.SetInt32(kProjectorCalcMode, c.mode);
        bc.SetFloat(kProjectorThrowRatio, c.current);
        EXPECT_EQ(GaugeTrChangeAppliesOnObject(&bc, c.wanted), c.applies) << c.mode << " " << c.wanted;
    }
    // A missing container answers false instead of being read.
    EXPECT_FALSE(GaugeTrChangeAppliesOnObject(nullptr, 1.5));
}

TEST(GaugeJson, LensPicks) {
    // The target ratio is the geometric middle of the window: sqrt(0.8 x 1.2) = 0.9798, not the
    // arithmetic 1.0.
    const LensWindow window = Window(11, 0.8, 1.2);
    struct Case {
        double tr;
        std::int32_t lens;
        bool move;
        double to;
        bool switches;
    } cases[] = {
        {2.0, 12, true, 0.9798, true},
        {1.0, 11, false, 0.0, false},
        {2.0, 11, true, 0.9798, false},
    };
    // The two decisions are independent. The ratio moves when it lies outside the window (2.0 is
    // above 1.2), and the lens switches when the current id isn't 11. Without a move, "tr" is 0.0
    // and must not be taken for a ratio.
    for (const Case& c : cases) {
        const json pick = WriteGaugeLensPickJson(window, c.tr, c.lens);
        EXPECT_EQ(pick.at("move_tr"), c.move);
        EXPECT_NEAR(pick.at("tr").get<double>(), c.to, 5e-5);
        EXPECT_EQ(pick.at("switch_lens"), c.switches);
        EXPECT_EQ(pick.at("is_auto_switch"), pick.at("switch_lens"));
    }
}

void ExpectColour(const json& rgb, double r, double g, double b) {
    // Stops before the indexing below if the array doesn't have three components.
    ASSERT_EQ(rgb.size(), 3u);
    EXPECT_NEAR(rgb[0].get<double>(), r, 5e-5);
    EXPECT_NEAR(rgb[1].get<double>(), g, 5e-5);
    EXPECT_NEAR(rgb[2].get<double>(), b, 5e-5);
}

TEST(GaugeJson, TheWorkedScale) {
    const std::vector<LensWindow> windows = {Window(11, 0.8, 1.2), Window(12, 1.5, 3.0)};
    // Lens 12 is the current one, so the second band is active and has the highlight colour, while
    // the first keeps its own.
    const json scale = BuildTrScale(windows, 12, 2.0, false, false, 0.8, 3.0, 0);
    EXPECT_EQ(scale.at("tr"), 2.0);
    EXPECT_EQ(scale.at("axis_min"), 0.8);
    EXPECT_EQ(scale.at("axis_max"), 3.0);
    const json& bands = scale.at("bands");
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].at("window_index"), 0);
    EXPECT_EQ(bands[0].at("lens_id"), 11);
    EXPECT_EQ(bands[0].at("tr_min"), 0.8);
    EXPECT_EQ(bands[0].at("tr_max"), 1.2);
    EXPECT_EQ(bands[0].at("active"), false);
    ExpectColour(bands[0].at("rgb"), 0.2436, 0.7282, 0.809);
    EXPECT_EQ(bands[1].at("window_index"), 1);
    EXPECT_EQ(bands[1].at("lens_id"), 12);
    EXPECT_EQ(bands[1].at("active"), true);
    ExpectColour(bands[1].at("rgb"), 0.45, 0.8, 0.45);
    // Keys in ascending order.
    EXPECT_EQ(bands[0].begin().key(), "active");

    // With the first flag set, just the current lens's window remains. It keeps its index 1 from
    // the full list, and the axis shrinks to its 1.5 to 3.0 although 0.8 to 3.0 was passed in.
    const json locked = BuildTrScale(windows, 12, 2.0, true, false, 0.8, 3.0, 0);
    ASSERT_EQ(locked.at("bands").size(), 1u);
    EXPECT_EQ(locked.at("bands")[0].at("window_index"), 1);
    EXPECT_EQ(locked.at("axis_min"), 1.5);
    EXPECT_EQ(locked.at("axis_max"), 3.0);
}

TEST(GaugeJson, ScaleBandLimitsAndFallbackAxis) {
    std::vector<LensWindow> many;
    for (int i = 0; i < 30; ++i) many.push_back(Window(100 + i, 0.5 + 0.1 * i, 0.6 + 0.1 * i));
    struct Case {
        std::int32_t max_bands;
        std::size_t bands;
    } cases[] = {{0, 24}, {30, 24}, {-3, 24}, {24, 24}, {23, 23}, {5, 5}, {1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(BuildTrScale(many, 0, 1.0, false, false, 0, 0, c.max_bands).at("bands").size(), c.bands)
            << c.max_bands;
    }
    // Without windows or a given axis, the axis runs from half to twice the ratio: 1.5 / 2 = 0.75
    // and 1.5 x 2 = 3.0.
    const json empty = BuildTrScale({}, 0, 1.5, false, false, 0.0, 0.0, 0);
    EXPECT_TRUE(empty.at("bands").is_array());
    EXPECT_TRUE(empty.at("bands").empty());
    EXPECT_EQ(empty.at("axis_min"), 0.75);
    EXPECT_EQ(empty.at("axis_max"), 3.0);
    EXPECT_EQ(empty.at("tr"), 1.5);
}

}  // namespace
}  // namespace cinema
