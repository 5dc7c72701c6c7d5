// Lot "L11": its names through the dispatcher (test cards, the generator side's forwards and their
// post-processing, white icons, a luma pixel, the fade and casing cases) and its refusals.
#include "function_catalogue/lot_l11.h"

#include <gtest/gtest.h>

#include <string>

#include "function_catalogue/calc_parity.h"
#include "function_catalogue/generator_lot_l11.h"
#include "function_catalogue/lot_l11_cards.h"
#include "json/picture_json.h"
#include "lot_call.h"
#include "projector/assembly/generated_images.h"
#include "projector/illumination/luma_videopost.h"
#include "shader_fixture.h"

namespace cinema {
namespace {

using nlohmann::json;

json Call(const std::string& function, const json& input) {
    return ParityLotL11(function, input);
}

std::string ErrorOf(const std::string& function, const json& input) {
    return LotErrorOf(ParityLotL11, function, input);
}

// The answer leaves by value, so nothing keeps referring to the local out.
json Generator(const std::string& function, const json& input) {
    json out;
    return GeneratorLotL11(out, function, input);
}

// Gives each test a fresh set of shared pictures. They are dropped before and after, so a test
// neither starts with an earlier one's pictures nor leaves its own behind, and before the base
// class tears down.
class LotL11 : public RegisteredShaders {
protected:
    void SetUp() override {
        RegisteredShaders::SetUp();
        ResetSharedGeneratedImages();
    }
    void TearDown() override {
        ResetSharedGeneratedImages();
        RegisteredShaders::TearDown();
    }
};

TEST_F(LotL11, StandsInTheLotTable) {
    // The lookup returns an entry of the table, whose function pointer must be the dispatcher used
    // here. Lot names are case-sensitive, as "l11" shows.
    const ParityLot* lot = FindParityLot(ParityLots(), "L11");
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->function, &ParityLotL11);
    EXPECT_EQ(FindParityLot(ParityLots(), "l11"), nullptr);
}

TEST_F(LotL11, TheTestCardNamesReachTheirCases) {
    // With a ratio of 0:0 the text comes from the display: 1920 and 1080 share the divisor 120,
    // which leaves 16:9.
    EXPECT_EQ(Call("CardRatioText", {{"disp_h", 1080}, {"disp_w", 1920}, {"ratio_h", 0}, {"ratio_w", 0}}),
              json({{"value", "16:9"}}));
    const json settings = {{"settings", {{"disp_w", 64}, {"disp_h", 32}}}};
    for (const char* name : {"CardParams", "RenderTestCard"}) {
        json direct;
        // Calls the case found by name directly, past the dispatcher, to get the answer that the
        // dispatcher must pass on unchanged.
        FindL11TestCardCase(name)(direct, settings);
        EXPECT_EQ(Call(name, settings), direct) << name;
    }
    // The longer edge is brought to 1024 and the other follows: 1080 * 1024 / 1920 = 576. The
    // limit holds here although "no_scale" is set.
    EXPECT_EQ(
        Call("CardBakeSize", {{"disp_w", 1920}, {"disp_h", 1080}, {"max_edge", 1024}, {"no_scale", true}}),
        json({{"size", {1024, 576}}}));
    EXPECT_EQ(Call("CardSamples", {{"settings", json::object()}, {"points", json::array()}}),
              json({{"rgb", json::array()}}));
}

TEST_F(LotL11, ForwardsAnswerWhatTheGeneratorSideAnswers) {
    const json gobo = {{"aspect", 0}, {"gobo", {{"u0", 0.1}, {"v0", 0.2}, {"side", 0.5}}}};
    // The two sides use different names for the same function, so the forward has to translate the
    // name but not the input.
    EXPECT_EQ(Call("GoboCardWindow", gobo), Generator("GoboWindow", gobo));
    // With an aspect of 1 the side counts equally both ways: 0.1 + 0.5 = 0.6 and 0.2 + 0.5 = 0.7.
    ExpectParityAnswer(Call("GoboCardWindow", gobo), {{"window", {0.1, 0.2, 0.6, 0.7}}}, "aspect 0 counts 1");
    const auto bake = [](double side, int card_w, bool for_render) {
        return Call("GoboBakeSize", {{"for_render", for_render}, {"card_w", card_w}, {"side", side}});
    };
    // The size follows side times card width between two limits. 0.5 * 10 = 5 is raised to 256,
    // and 4 * 1920 = 7680 is cut to 2048 unless the bake is for a render.
    EXPECT_EQ(bake(0.5, 10, false), json({{"value", 256}}));
    EXPECT_EQ(bake(4, 1920, false), json({{"value", 2048}}));
    EXPECT_EQ(bake(4, 1920, true), json({{"value", 7680}}));
    // When both are given, the model is answered and not the name.
    EXPECT_EQ(Call("CardModelBehind", {{"model", "X1"}, {"name", "Hall A"}}), json({{"value", "X1"}}));
    // The lot wraps the generator's bare picture in a "bitmap" key.
    EXPECT_EQ(Call("IcSolidTile", json::object()),
              json({{"bitmap", Generator("IcSolidTile", json::object())}}));
}

TEST_F(LotL11, RampTileAndBandCarryTheirDigests) {
    // Both spellings lead to one case, while the generator side is asked under the shorter name.
    for (const char* name : {"BeamFadeRampImage", "BeamFadeRamp"}) {
        const json ramp = Call(name, {{"intensity", 0.4}});
        const json bitmap = Generator("BeamFadeRamp", {{"intensity", 0.4}});
        // The lot lifts the digest and the first row's alpha out of the picture. A picture that
        // states no alpha counts as opaque, 255.
        EXPECT_EQ(ramp, json({{"fnv1a64", bitmap["rgba"]},
                              {"alpha_row0", bitmap.value("alpha_row0", 255)},
                              {"bitmap", bitmap}}))
            << name;
    }
    const json tile = Call("ScreenFillTile", json::object());
    // No reset lies between the two calls, so a repeated request must give the same tile.
    EXPECT_EQ(tile, Call("ScreenFillTile", json::object()));
    EXPECT_EQ(tile["fnv1a64"], tile["bitmap"]["rgba"]);
    EXPECT_EQ(tile["bitmap"]["alpha_row0"], 77);

    for (const char* name : {"NameBandImage", "IcNameBand"}) {
        // A band too narrow for its text is an answer with nulls, and the digest is null along
        // with the texture.
        EXPECT_EQ(Call(name, {{"width", 7}, {"height", 20}, {"pad", 2}, {"name", "A"}}),
                  json({{"fnv1a64", nullptr}, {"texture", nullptr}}))
            << name;
        const json band = Call(name, {{"width", 100}, {"height", 20}, {"pad", 2}, {"name", "Aldrion"}});
        // The texture's sides are the next powers of two, 128 for 100 and 32 for 20. "u" and "v"
        // tell how much of it is used: 100 / 128 = 0.78125 and 20 / 32 = 0.625, both exact in
        // binary.
        EXPECT_EQ(band["texture"]["width"], 128) << name;
        EXPECT_EQ(band["texture"]["height"], 32) << name;
        EXPECT_EQ(band["texture"]["u"], 0.78125) << name;
        EXPECT_EQ(band["texture"]["v"], 0.625) << name;
        // Unlike the ramp and the tile, the band takes its digest from "rgb".
        EXPECT_EQ(band["fnv1a64"], band["texture"]["band"]["rgb"]) << name;
    }
}

TEST_F(LotL11, WhiteIconsAreFreedByTheCase) {
    // Icons are numbered 0 to 2. A number on either side of that, or a size of 0, gives a null
    // bitmap and not an error.
    EXPECT_EQ(Call("WhiteIcon", {{"size", 24}, {"which", 3}}), json({{"bitmap", nullptr}}));
    EXPECT_EQ(Call("WhiteIcon", {{"size", 24}, {"which", -1}}), json({{"bitmap", nullptr}}));
    EXPECT_EQ(Call("WhiteIcon", {{"size", 0}, {"which", 0}}), json({{"bitmap", nullptr}}));
    for (const int which : {0, 1, 2}) {
        const json icon = Call("WhiteIcon", {{"size", 24}, {"which", which}});
        // The handle owns the icon and frees it at the end of each round.
        BitmapHandle direct(WhiteIcon(which, 24));
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(icon, json({{"bitmap", BitmapToJson(direct.get(), 0, 0, -1, -1)}})) << which;
        EXPECT_EQ(icon["bitmap"]["width"], 24);
        EXPECT_EQ(icon["bitmap"]["alpha"], true);
    }
    EXPECT_NE(ErrorOf("WhiteIcon", {{"which", 0}}).find("key 'size' not found"), std::string::npos);
}

TEST_F(LotL11, LumaShadePixelBlendsTheDefaultRamp) {
    // The fragment lies at 500 in a range that starts at 0 and spans 1000, halfway along the ramp.
    const json input = {{"rgb", {0.2, 0.3, 0.4}}, {"fragments", {{500, 256}}},
                        {"linear", false},        {"show_unlit", false},
                        {"opacity", 1.0},         {"span", 1000},
                        {"range_min", 0}};
    // The function blends into this array in place, so after the call it holds the expected
    // colour.
    float rgb[3] = {0.2f, 0.3f, 0.4f};
    const bool changed = LumaShadePixel(rgb, {{500.0, 256.0f}}, 0.0, 1000.0, 1.0f, false, false);
    const json shaded = Call("LumaShadePixel", input);
    EXPECT_EQ(shaded, json({{"changed", changed}, {"rgb", {rgb[0], rgb[1], rgb[2]}}}));
    // Without this the test would also pass if neither side changed the pixel.
    EXPECT_TRUE(shaded["changed"].get<bool>());

    json unlit = input;
    unlit["fragments"] = json::array();
    EXPECT_EQ(Call("LumaShadePixel", unlit)["changed"], false);
    // The case works in float, so the expected numbers must be floats too: 0.2f widened to double
    // is about 0.200000003, not 0.2.
    EXPECT_EQ(Call("LumaShadePixel", unlit)["rgb"], json({0.2f, 0.3f, 0.4f}));
    json missing = input;
    missing.erase("range_min");
    EXPECT_NE(ErrorOf("LumaShadePixel", missing).find("key 'range_min' not found"), std::string::npos);
    json short_rgb = input;
    short_rgb["rgb"] = {1, 1};
    EXPECT_NE(ErrorOf("LumaShadePixel", short_rgb).find("array index 2 is out of range"), std::string::npos);
}

TEST_F(LotL11, RefusalsAndUnknownNames) {
    // Known names that the lot declines with a reason. The empty input shows that nothing is read
    // first.
    EXPECT_EQ(ErrorOf("NameBandText", json::object()),
              "not replayable: C4D keeps the band's pixels, not the text it shows");
    EXPECT_EQ(ErrorOf("ProceduralCasingTexturePixels", json::object()),
              "not replayable: C4D draws its casing at 2048 px, RGB, top row first (see CasingShader)");
    // Some are names of the generator side, which the lot offers under other names or not at all.
    // The rest differ by a letter's case, a letter or a trailing space.
    for (const char* name : {"cardparams", "GoboWindow", "GoboEdge", "ModelBehind", "beamFadeRamp", "",
                             "WhiteIcons", "CasingSave "}) {
        // The name is repeated as it was given, even when empty.
        EXPECT_EQ(ErrorOf(name, json::object()), std::string("unknown L11 function ") + name);
    }
}

}  // namespace
}  // namespace cinema
