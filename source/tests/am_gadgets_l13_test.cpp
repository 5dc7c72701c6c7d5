/*
 * Checks the calculator functions that GadgetCalcBlock reaches by name, with json going in and
 * coming out. The cases pin down the lower limits put on input figures, the rescaling of a
 * projection to a requested width, pixel size or illuminance, and the refusal of unknown names.
 * L13 hands back the answer, while ErrorOf turns a thrown exception into its text so that messages
 * can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/gui/am_gadgets.h"

namespace cinema {
namespace {

using nlohmann::json;

json L13(const std::string& name, const json& input) {
    json output;
    return GadgetCalcBlock(output, name, input);
}

std::string ErrorOf(const std::string& name, const json& input) {
    try {
        L13(name, input);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// The four figures after the mode are the present state; the last three are the asked values.
// There is no asked distance among them.
json Request(const char* mode, double sw, double l, double pixel, double lux, double sw_in, double pixel_in,
             double lux_in) {
    return {{"mode", mode},
            {"sw_m", sw},
            {"l_m", l},
            {"pixel_mm", pixel},
            {"lux", lux},
            {"sw_in_m", sw_in},
            {"pixel_in_mm", pixel_in},
            {"lux_in", lux_in}};
}

TEST(GadgetL13, Floors) {
    struct Case {
        const char* mode;
        double value;
        double floored;
    };
    // NaN must end at the floor too, so a plain "value < floor" test would not do: it is false for
    // NaN.
    const Case cases[] = {
        {"SW", 0, 0.0001}, {"L", 0.005, 0.01},  {"Pixel", -1, 0.001}, {"Lux", 0.05, 0.1},  {"SW", 2.5, 2.5},
        {"L", 3.2, 3.2},   {"Pixel", 0.7, 0.7}, {"Lux", 250, 250},    {"SW", NAN, 0.0001},
    };
    for (const Case& c : cases) {
        const json out = L13("FloorCalcBlockInput", {{"mode", c.mode}, {"value", c.value}});
        ASSERT_TRUE(out.is_number_float()) << c.mode;
        EXPECT_NEAR(out.get<double>(), c.floored, 1e-12) << c.mode << " " << c.value;
    }
    // The first element names std::pair so that the braced ones after it take the same type.
    for (const auto& [tr, floored] :
         {std::pair{0.0, 0.001}, {-2.0, 0.001}, {1.25, 1.25}, {double(NAN), 0.001}}) {
        EXPECT_EQ(L13("FloorThrowRatioInput", {{"tr", tr}}).get<double>(), floored) << tr;
    }
    EXPECT_EQ(ErrorOf("FloorCalcBlockInput", {{"mode", "sw"}, {"value", 1}}), "unknown mode: sw");
    EXPECT_THROW(L13("FloorCalcBlockInput", {{"mode", 1}, {"value", 1}}), json::type_error);
    // The mode is read first: a bad mode is reported before a missing value.
    EXPECT_EQ(ErrorOf("FloorCalcBlockInput", {{"mode", "Lumen"}}), "unknown mode: Lumen");
}

TEST(GadgetL13, HonourRequest) {
    // Width 2 to 4 is a factor of 2: distance 3 x 2 = 6, pixel 1 x 2 = 2, and lux 400 / 2² = 100.
    const json sw = L13("HonourRequest", Request("SW", 2, 3, 1, 400, 4, 0, 0));
    EXPECT_EQ(sw, (json{{"applies", true},
                        {"request_width_m", 4.0},
                        {"distance_m", 6.0},
                        {"pixel_mm", 2.0},
                        {"lux", 100.0}}));

    const json l = L13("HonourRequest", Request("L", 2, 3, 1, 400, 9, 5, 5));
    EXPECT_EQ(l, (json{{"applies", false},
                       {"request_width_m", 2.0},
                       {"distance_m", 3.0},
                       {"pixel_mm", 1.0},
                       {"lux", 400.0}}));

    // Lux falls with the square of the width: 2 x sqrt(400 / 100) = 4.
    EXPECT_NEAR(
        L13("HonourRequest", Request("Lux", 2, 3, 1, 400, 0, 0, 100)).at("request_width_m").get<double>(),
        4.0, 1e-12);
    // An asked lux of 0.001 leaves the width at 2; the root law would give about 1265.
    EXPECT_NEAR(
        L13("HonourRequest", Request("Lux", 2, 3, 1, 400, 0, 0, 0.001)).at("request_width_m").get<double>(),
        2.0, 1e-12);
    EXPECT_NEAR(
        L13("HonourRequest", Request("Pixel", 2, 3, 0.001, 400, 0, 5, 0)).at("request_width_m").get<double>(),
        2.0, 1e-12);
    EXPECT_NEAR(
        L13("HonourRequest", Request("Pixel", 2, 3, 1, 400, 0, 2, 0)).at("request_width_m").get<double>(),
        4.0, 1e-12);

    // With so small a present width no factor is formed: distance is 0, while pixel and lux stay
    // as given.
    const json tiny = L13("HonourRequest", Request("SW", 0.00001, 3, 1, 400, 4, 0, 0));
    EXPECT_EQ(tiny.at("distance_m"), 0.0);
    EXPECT_EQ(tiny.at("pixel_mm"), 1.0);
    EXPECT_EQ(tiny.at("lux"), 400.0);

    // A result that is not a number, here from the root of -400 / 100, makes the whole answer
    // null.
    EXPECT_TRUE(L13("HonourRequest", Request("Lux", 2, 3, 1, -400, 0, 0, 100)).is_null());
    EXPECT_TRUE(L13("HonourRequest", Request("SW", 2, 3, NAN, 400, 4, 0, 0)).is_null());
    EXPECT_EQ(ErrorOf("HonourRequest", Request("sw", 2, 3, 1, 400, 4, 0, 0)), "unknown mode: sw");

    // Keys are read in order: the first missing one is reported.
    json missing = Request("SW", 2, 3, 1, 400, 4, 0, 0);
    missing.erase("lux");
    missing.erase("lux_in");
    // The quotes matter: a bare lux would also match a message about lux_in.
    EXPECT_NE(ErrorOf("HonourRequest", missing).find("'lux'"), std::string::npos);
}

TEST(GadgetL13, UnknownNamesAreRefused) {
    for (const char* name : {"honourRequest", "Floor", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("am_gadgets: no L13 function ") + name);
    }
}

}  // namespace
}  // namespace cinema
