// The generator side of lot "L11": gobo edges and windows, the model behind a name, and the bitmaps the
// viewport paints (fade ramps, fill tile, a scratch generator's solid tile and name band) as digests.
#include "function_catalogue/generator_lot_l11.h"

#include <gtest/gtest.h>

#include <string>

#include "error_text.h"
#include "host/memory.h"
#include "json/picture_json.h"
#include "projector/assembly/generated_images.h"

namespace cinema {
namespace {

using common_ketra::testing::ErrorOf;
using nlohmann::json;

// Returns the answer by value, so nothing refers to the local output once the call is over.
json Call(const std::string& function, const json& input) {
    json out;
    return GeneratorLotL11(out, function, input);
}

class GeneratorLotL11Test : public ::testing::Test {
protected:
    void SetUp() override { ResetSharedGeneratedImages(); }
    void TearDown() override {
        // Memory and bitmap refusals are armed separately, so both are cleared; one left over from
        // a test that stopped early would hit the next.
        FailNextMemoryAllocations(0);
        FailNextBitmapAllocations(0);
        ResetSharedGeneratedImages();
    }
};

TEST_F(GeneratorLotL11Test, GoboEdgesAndWindows) {
    const auto edge = [](double side, double card_w, bool for_render) {
        return Call("GoboEdge", {{"for_render", for_render}, {"card_w", card_w}, {"side", side}})["value"];
    };
    EXPECT_EQ(edge(0.5, 10, false), 256);  // ceil(0.5 x 16) raised to 256
    // Side x card width is 7680 in both calls: the viewport stops at 2048, while a render takes it
    // whole. The next one, 5 x 1920 = 9600, shows the render's own limit of 8192.
    EXPECT_EQ(edge(4, 1920, false), 2048);
    EXPECT_EQ(edge(4, 1920, true), 7680);
    EXPECT_EQ(edge(5, 1920, true), 8192);
    // With the fraction kept, 0.25 x 1920.7 = 480.175 would be raised to 481.
    EXPECT_EQ(edge(0.25, 1920.7, false), 480);  // the card width cut toward zero
    // The number 1 is not taken for true. Only a part of the message is looked for, since the text
    // around it is the JSON library's.
    EXPECT_NE(ErrorOf([] {
                  Call("GoboEdge", {{"for_render", 1}, {"card_w", 1}, {"side", 1}});
              }).find("type must be boolean"),
              std::string::npos);

    const auto window = [](double aspect) {
        return Call("GoboWindow", {{"aspect", aspect}, {"gobo", {{"u0", 0.1}, {"v0", 0.2}, {"side", 0.5}}}});
    };
    // An aspect of zero or below counts as 1, which avoids a division by zero: the window ends at
    // 0.1 + 0.5 and 0.2 + 0.5.
    for (const double flat : {0.0, -2.0}) {
        const json w = window(flat)["window"];
        ASSERT_EQ(w.size(), 4u);
        const double expected[] = {0.1, 0.2, 0.6, 0.7};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i].get<double>(), expected[i], 1e-15) << flat << " " << i;
    }
    // The height is the side divided by the aspect: 0.5 / 0.5 = 1, so the window ends at 0.2 + 1 =
    // 1.2, beyond the picture's edge and not cut there.
    EXPECT_NEAR(window(0.5)["window"][3].get<double>(), 1.2, 1e-15);
    EXPECT_NE(ErrorOf([] {
                  Call("GoboWindow", {{"aspect", 1}, {"gobo", {{"u0", 0}, {"v0", 0}}}});
              }).find("key 'side' not found"),
              std::string::npos);
}

TEST_F(GeneratorLotL11Test, ModelBehindTheName) {
    EXPECT_EQ(Call("ModelBehind", {{"model", "X1"}, {"name", "Hall A"}}), json({{"value", "X1"}}));
    EXPECT_EQ(Call("ModelBehind", {{"model", "X1"}, {"name", "Hall A X1"}}), json({{"value", ""}}));
    EXPECT_EQ(Call("ModelBehind", {{"model", ""}, {"name", "Hall A"}}), json({{"value", ""}}));
    // A model name with an accent comes back unchanged.
    EXPECT_EQ(Call("ModelBehind", {{"model", "Lumière"}, {"name", "Salle"}}), json({{"value", "Lumière"}}));
    EXPECT_NE(ErrorOf([] {
                  Call("ModelBehind", {{"name", "A"}});
              }).find("key 'model' not found"),
              std::string::npos);
}

TEST_F(GeneratorLotL11Test, SharedBitmapsStayWithTheirCaches) {
    const json tile = Call("ScreenFillTile", json::object());
    EXPECT_EQ(tile, Call("ScreenFillTile", json::object()));
    EXPECT_EQ(tile["width"], 4);
    EXPECT_EQ(tile["height"], 4);
    EXPECT_EQ(tile["alpha"], true);
    EXPECT_EQ(tile["alpha_row0"], 77);
    // The digest of the shared tile itself, so the function adds nothing of its own to the answer.
    EXPECT_EQ(tile, BitmapToJson(ScreenFillTile(), 0, 0, -1, -1));

    const json ramp = Call("BeamFadeRamp", {{"intensity", 0.5}});
    EXPECT_EQ(ramp["width"], 4);
    EXPECT_EQ(ramp["height"], 256);
    EXPECT_EQ(ramp, BitmapToJson(BeamFadeRamp(GetActiveDocument(), 0.5), 0, 0, -1, -1));
    // One ramp per hundredth.
    EXPECT_EQ(Call("BeamFadeRamp", {{"intensity", 0.501}}), ramp);
    EXPECT_NE(Call("BeamFadeRamp", {{"intensity", 0.2}}), ramp);
}

TEST_F(GeneratorLotL11Test, TilesOfAScratchGenerator) {
    const json solid = Call("IcSolidTile", json::object());
    EXPECT_EQ(solid["width"], 8);
    EXPECT_EQ(solid["height"], 8);
    std::vector<std::uint8_t> rgb;
    // 8 x 8 pixels of three bytes, without alpha: the digest is compared with one built from the
    // plain colour.
    for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {38, 39, 47});
    EXPECT_EQ(solid["rgb"], PixelDigest(rgb));

    const json band = Call("IcNameBand", {{"width", 100}, {"height", 20}, {"pad", 2}, {"name", "Aldrion"}});
    EXPECT_EQ(band["width"], 128);
    EXPECT_EQ(band["height"], 32);
    // 100 of 128 and 20 of 32: the part of the bitmap that the band fills.
    EXPECT_EQ(band["u"], 0.78125);
    EXPECT_EQ(band["v"], 0.625);
    // A digest of the asked 100 x 20 alone, without the padding up to the power of two.
    EXPECT_EQ(band["band"]["width"], 100);
    EXPECT_EQ(band["band"]["height"], 20);
    // The same band again: a scratch generator per call, the same picture.
    EXPECT_EQ(Call("IcNameBand", {{"width", 100}, {"height", 20}, {"pad", 2}, {"name", "Aldrion"}}), band);
    // Only the name differs, so the differing digests show that the text is really drawn.
    EXPECT_NE(Call("IcNameBand", {{"width", 100}, {"height", 20}, {"pad", 2}, {"name", "Corvessa"}})["band"],
              band["band"]);
    // Below the smallest band, 8 wide and 6 high, the answer is null and not an error.
    for (const auto& [w, h] : {std::pair{7, 20}, std::pair{100, 5}}) {
        EXPECT_EQ(Call("IcNameBand", {{"width", w}, {"height", h}, {"pad", 2}, {"name", "A"}}),
                  json(nullptr));
    }
    EXPECT_NE(ErrorOf([] {
                  Call("IcNameBand", {{"width", 100}, {"height", 20}, {"pad", 2}});
              }).find("key 'name' not found"),
              std::string::npos);
    // A band beyond the largest bitmap side: the window asked names the size and the side it passes.
    EXPECT_EQ(ErrorOf([] {
                  Call("IcNameBand", {{"width", 6000}, {"height", 20}, {"pad", 2}, {"name", "A"}});
              }),
              "bitmap window out of range: width 6000 from x0 0 passes the bitmap's width 4096");
    EXPECT_EQ(ErrorOf([] {
                  Call("IcNameBand", {{"width", 100}, {"height", 5000}, {"pad", 2}, {"name", "A"}});
              }),
              "bitmap window out of range: height 5000 from y0 0 passes the bitmap's height 4096");
}

TEST_F(GeneratorLotL11Test, NamesAndTheScratchGenerator) {
    EXPECT_EQ(ErrorOf([] { Call("IcNameBands", json::object()); }), "generator: no L11 function IcNameBands");
    EXPECT_EQ(ErrorOf([] { Call("gobowindow", json::object()); }), "generator: no L11 function gobowindow");
    // The names beyond the first stage make their generator first: a refused one decides the error.
    FailNextMemoryAllocations(1);
    // The name is unknown here too, but the generator is made before the name is looked up, so the
    // refusal is what gets reported.
    EXPECT_EQ(ErrorOf([] { Call("IcNameBands", json::object()); }), "no scratch generator");
    FailNextMemoryAllocations(1);
    EXPECT_EQ(ErrorOf([] { Call("IcSolidTile", json::object()); }), "no scratch generator");
    // The first stage needs none.
    FailNextMemoryAllocations(1);
    EXPECT_EQ(Call("ModelBehind", {{"model", "X1"}, {"name", "A"}}), json({{"value", "X1"}}));
    // ModelBehind allocated nothing through the host, so the refusal is still armed and would hit
    // the next call that does.
    FailNextMemoryAllocations(0);
    // A failed answer leaves the output as it was.
    json out = "kept";
    // The empty input lacks the keys, so the call throws before the output is assigned.
    EXPECT_FALSE(ErrorOf([&] { GeneratorLotL11(out, "GoboEdge", json::object()); }).empty());
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace cinema
