// The generator side of lot "L16": screen and beam colours of a scratch null object and whether a scratch
// projector's light source lights; dispatch, strict inputs and the objects refused by the host.
#include "function_catalogue/generator_lot_l16.h"

#include <gtest/gtest.h>

#include <string>

#include "host/object.h"
#include "lot_call.h"
#include "projector_object_fixture.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return GeneratorLotL16(function, input);
}

// Runs the lot and returns the text of what it threw, or "(no error)" when it answered, so a
// refusal is compared as a plain string.
std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(GeneratorLotL16, function, input);
}

const json kWhite = {1.0, 1.0, 1.0};
const json kGreen = {0.0, 1.0, 0.0};
const json kGrey = {0.5, 0.5, 0.5};

// The three inputs differ on purpose: green can only come from the flat colour and grey only from
// the body, so the answer shows which one was picked.
json Slide(const char* source) {
    return {{"source", source}, {"flat", kGreen}, {"body", kGrey}};
}

// Both switches go in as real booleans, because the lot refuses numbers in their place.
json Beam(const char* source, bool show_slide, bool has_image) {
    json in = Slide(source);
    in["show_slide"] = show_slide;
    in["has_image"] = has_image;
    return in;
}

TEST(GeneratorLotL16, ScreenColour) {
    EXPECT_EQ(Call("ScreenColour", Slide("Image")), (json{{"rgb", kGrey}}));
    EXPECT_EQ(Call("ScreenColour", Slide("Pattern")), (json{{"rgb", kGrey}}));
    EXPECT_EQ(Call("ScreenColour", Slide("Color")), (json{{"rgb", kGreen}}));
    EXPECT_EQ(ErrorOf("ScreenColour", Slide("color")), "unknown slide source color");
    // Two components are too few for a colour. Only the refusal is checked here, not its wording.
    json bad = Slide("Color");
    bad["flat"] = {0, 1};
    EXPECT_NE(ErrorOf("ScreenColour", bad), "(no error)");
}

TEST(GeneratorLotL16, BeamColour) {
    // The first three rows have the slide shown. A pattern with an image gives white, the same
    // pattern without one falls back to the body's grey, and a plain colour gives the flat green.
    EXPECT_EQ(Call("BeamColour", Beam("Pattern", true, true)), (json{{"rgb", kWhite}}));
    EXPECT_EQ(Call("BeamColour", Beam("Pattern", true, false)), (json{{"rgb", kGrey}}));
    EXPECT_EQ(Call("BeamColour", Beam("Color", true, false)), (json{{"rgb", kGreen}}));
    for (const char* source : {"Pattern", "Image", "Color"}) {
        EXPECT_EQ(Call("BeamColour", Beam(source, false, false)), (json{{"rgb", kWhite}})) << source;
    }
    // The colours are read before the missing switch is found.
    json no_switch = Slide("Pattern");
    // With both colours present the error names the switch. Once the body is erased as well, the
    // error names the body, which pins the reading order.
    EXPECT_EQ(ErrorOf("BeamColour", no_switch),
              "[json.exception.out_of_range.403] key 'show_slide' not found");
    no_switch.erase("body");
    EXPECT_EQ(ErrorOf("BeamColour", no_switch), "[json.exception.out_of_range.403] key 'body' not found");
    json number_image = Beam("Pattern", true, false);
    number_image["has_image"] = 1;
    EXPECT_EQ(ErrorOf("BeamColour", number_image),
              "[json.exception.type_error.302] type must be boolean, but is number");
}

class GeneratorLotL16Projector : public testing::ProjectorObjectTest {
protected:
    // Clears a refusal that a test left armed before the base class tears down, so that neither
    // the teardown nor a later test runs into it.
    void TearDown() override {
        FailNextObjectAllocations(0);
        ProjectorObjectTest::TearDown();
    }
};

TEST_F(GeneratorLotL16Projector, SourceLightsOnlyForThreeTrues) {
    // Counts through the eight combinations, one bit per switch. For example 5 sets the cone and
    // the deform mode but not emits, so the expected value is false; 7 alone gives true.
    for (int bits = 0; bits < 8; ++bits) {
        const bool cone = bits & 1;
        const bool emits = bits & 2;
        const bool deform = bits & 4;
        EXPECT_EQ(Call("SourceLights", {{"cone_evaluated", cone}, {"emits", emits}, {"deform_mode", deform}}),
                  (json{{"value", bits == 7}}))
            << bits;
    }
    EXPECT_EQ(ErrorOf("SourceLights", {{"cone_evaluated", true}, {"emits", 1}, {"deform_mode", true}}),
              "[json.exception.type_error.302] type must be boolean, but is number");
}

TEST_F(GeneratorLotL16Projector, RefusedObjectsAndUnknownNames) {
    // One refusal is armed afresh before each call, so each function meets it on its own scratch
    // object and reports its own message.
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("ScreenColour", Slide("Color")), "no null object");
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("BeamColour", Beam("Color", true, true)), "no null object");
    FailNextObjectAllocations(1);
    EXPECT_EQ(ErrorOf("SourceLights", {{"cone_evaluated", true}, {"emits", true}, {"deform_mode", true}}),
              "no projector generator");
    FailNextObjectAllocations(0);
    // Names are matched exactly: "beamColour" fails on its first letter alone. The empty name
    // gives a message that ends in the space after "function".
    for (const char* name : {"ProjectorEmits", "beamColour", "ScreenColours", "GroupTriState", ""}) {
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("generator: no L16 function ") + name);
    }
}

}  // namespace
}  // namespace cinema
