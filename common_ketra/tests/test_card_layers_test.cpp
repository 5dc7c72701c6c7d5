/*
 * Checks the steps between the card's parameters and its drawable layers, without fonts or files.
 * For text, BuildCardTextItems turns the parameters into eight items with style, colours and
 * alphas, and MakeCardTextLayer joins an item to its raster and finds the ink box. For pictures,
 * OverlayTargetWidth gives the wanted width, ReduceCardPicture shrinks the source by a whole
 * factor and PlaceCardPicture positions the result. The rasters and pictures are small buffers
 * made by hand, so the expected numbers can be worked out on paper.
 */
#include "image/test_card_layers.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

TEST(TestCardLayers, DefaultsShowNameResolutionAndRatio) {
    const TestCardParams p;
    const auto items = BuildCardTextItems(p);
    const bool active[8] = {false, true, false, true, true, false, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(items[i].active, active[i]) << i;
    EXPECT_EQ(items[1].style.text, "Projector 01");
    EXPECT_EQ(items[3].style.text, "1920 x 1080");
    // No ratio is set, so it comes from the size: 1920 and 1080 share the divisor 120, leaving 16
    // and 9.
    EXPECT_EQ(items[4].style.text, "16:9");
    // The name is fitted to 0.7 of the card height.
    EXPECT_DOUBLE_EQ(items[1].style.inkHeight, 0.7);
    EXPECT_DOUBLE_EQ(items[1].style.size, 0.05);
    EXPECT_DOUBLE_EQ(items[3].style.alignX, 0.04);
    EXPECT_DOUBLE_EQ(items[4].style.alignY, 0.95);
    // The style keeps its own colours and opacity: the card draws with the item's.
    EXPECT_EQ(items[1].style.opacity, 1.0);
    EXPECT_EQ(items[1].style.textColour, (Rgb{1, 1, 1}));
}

TEST(TestCardLayers, AutomaticAndCustomTextColours) {
    TestCardParams p;
    p.model = "A7";
    p.modelOpacity = 0.6;
    auto items = BuildCardTextItems(p);
    EXPECT_EQ(items[1].textColour, (Rgb{0, 0, 0}));
    EXPECT_EQ(items[1].haloColour, (Rgb{1, 1, 1}));
    EXPECT_DOUBLE_EQ(items[1].textAlpha, 0.65);
    EXPECT_DOUBLE_EQ(items[1].haloAlpha, 0.45);
    // The automatic alphas are scaled by the line's opacity: 0.65 * 0.6 = 0.39 for the text and
    // 0.45 * 0.6 = 0.27 for the halo.
    EXPECT_DOUBLE_EQ(items[2].textAlpha, 0.65 * 0.6);
    EXPECT_DOUBLE_EQ(items[2].haloAlpha, 0.45 * 0.6);
    EXPECT_DOUBLE_EQ(items[2].style.haloScale,
                     0.03);  // automatic colours: every line's halo follows its size
    EXPECT_DOUBLE_EQ(items[2].style.haloPixels, 2.0);

    // Without automatic colours the parameters' own colours apply, and the factors 0.65 and 0.45
    // drop out, so the alphas are 1.
    p.autoTextColours = false;
    items = BuildCardTextItems(p);
    EXPECT_EQ(items[1].textColour, (Rgb{1, 1, 1}));
    EXPECT_EQ(items[1].haloColour, (Rgb{0, 0, 0}));
    EXPECT_DOUBLE_EQ(items[1].textAlpha, 1.0);
    EXPECT_DOUBLE_EQ(items[1].haloAlpha, 1.0);
    EXPECT_DOUBLE_EQ(items[1].style.haloScale, 0.03);  // lines 0 and 1 always
    EXPECT_DOUBLE_EQ(items[2].style.haloScale, 0.0);   // the others a halo of haloPixels
    EXPECT_DOUBLE_EQ(items[3].style.haloScale, 0.0);

    p.patternScale = 3;
    // The halo of 2 pixels is multiplied by the pattern scale 3.
    EXPECT_DOUBLE_EQ(BuildCardTextItems(p)[3].style.haloPixels, 6.0);
}

TEST(TestCardLayers, OpacityRules) {
    TestCardParams p;
    p.textOpacity = 0.0;
    for (const auto& item : BuildCardTextItems(p)) EXPECT_FALSE(item.active);
    p.textOpacity = 1.0;
    p.nameOpacity = 5.0;  // counts as 1
    EXPECT_DOUBLE_EQ(BuildCardTextItems(p)[1].textAlpha, 0.65);
    // A halo of 0 pixels also switches off the halo that follows the text size, even for the name,
    // which otherwise has a scale of 0.03.
    p.haloPixels = 0.0;
    const auto items = BuildCardTextItems(p);
    for (int i : {1, 3, 4}) {  // the active lines
        EXPECT_EQ(items[i].style.haloScale, 0.0) << i;
        EXPECT_EQ(items[i].style.haloPixels, 0.0) << i;
    }
    // A negative halo alpha takes the text alpha.
    const TestCardTextItem item =
        MakeCardTextItem("x", 0.05, 0, 0, -3, {1, 0, 0}, {0, 1, 0}, 0.4, -1, -1, -1);
    // The negative halo width and ink height passed in count as 0, and only the halo alpha falls
    // back to another value.
    EXPECT_TRUE(item.active);
    EXPECT_DOUBLE_EQ(item.haloAlpha, 0.4);
    EXPECT_EQ(item.style.haloPixels, 0.0);
    EXPECT_EQ(item.style.inkHeight, 0.0);
    // The text alpha is 1 here, so the empty text alone makes the item inactive.
    EXPECT_FALSE(MakeCardTextItem("", 0.05, 0, 0, 2, {}, {}, 1, 0, 0, 1).active);
}

TEST(TestCardLayers, RatioText) {
    EXPECT_EQ(CardRatioText(0, 0, 1920, 1080), "16:9");
    EXPECT_EQ(CardRatioText(4, 3, 1920, 1080), "4:3");
    // A ratio with one side 0 counts as not given, so the size decides: 1920 x 1200 divided by 240
    // is 8:5.
    EXPECT_EQ(CardRatioText(4, 0, 1920, 1200), "8:5");  // 8:5 stays 8:5 on the card
    EXPECT_EQ(CardRatioText(0, 0, 0, 1080), "");
    TestCardParams p;
    p.ratioWidth = 4;
    p.ratioHeight = 3;
    p.width = 3840;
    // The size 3840 x 1080 would give 32:9, but a complete ratio in the parameters takes
    // precedence.
    EXPECT_EQ(BuildCardTextItems(p)[4].style.text, "4:3");
    p.width = 0;  // users clamp the size to at least 1
    EXPECT_EQ(BuildCardTextItems(p)[3].style.text, "1 x 1080");
}

TEST(TestCardLayers, TextLayerInkBoxComesFromTheHaloWhenThereIsOne) {
    TestCardTextItem item = MakeCardTextItem("x", 0.05, 0, 0, 2, {0, 0, 0}, {1, 1, 1}, 0.5, 0, 0, 0.25);
    auto cov = std::make_shared<TextCoverage>();
    cov->ok = true;
    cov->width = 5;
    cov->height = 4;
    cov->coverage.assign(20, 0);
    // The index is row * width + column, so this is the only ink, at row 2, column 2. With no halo
    // buffer the box has to shrink to that pixel, and its edges are inclusive.
    cov->coverage[2 * 5 + 2] = 200;
    TestCardTextLayer layer = MakeCardTextLayer(item, cov);
    ASSERT_TRUE(layer.active);
    EXPECT_EQ(layer.inkLeft, 2);
    EXPECT_EQ(layer.inkTop, 2);
    EXPECT_EQ(layer.inkRight, 2);
    EXPECT_EQ(layer.inkBottom, 2);
    EXPECT_DOUBLE_EQ(layer.textAlpha, 0.5);
    EXPECT_DOUBLE_EQ(layer.haloAlpha, 0.25);
    cov->halo.assign(20, 0);
    // Halo ink at column 1, row 1 and at column 4, row 3 stretches the box over both points. The
    // text pixel at (2, 2) no longer decides anything.
    cov->halo[1 * 5 + 1] = 10;
    cov->halo[3 * 5 + 4] = 10;
    layer = MakeCardTextLayer(item, cov);
    EXPECT_EQ(layer.inkLeft, 1);
    EXPECT_EQ(layer.inkTop, 1);
    EXPECT_EQ(layer.inkRight, 4);
    EXPECT_EQ(layer.inkBottom, 3);

    EXPECT_FALSE(MakeCardTextLayer(item, nullptr).active);
    auto empty = std::make_shared<TextCoverage>(*cov);
    // The halo buffer is present but blank while the text coverage still has ink. The halo alone
    // is searched, so the layer becomes inactive.
    empty->halo.assign(20, 0);
    EXPECT_FALSE(MakeCardTextLayer(item, empty).active);  // the chosen buffer holds no ink
    auto notOk = std::make_shared<TextCoverage>(*cov);
    notOk->ok = false;
    EXPECT_FALSE(MakeCardTextLayer(item, notOk).active);
    const TestCardTextLayer inactive = MakeCardTextLayer(TestCardTextItem(), cov);
    EXPECT_FALSE(inactive.active);
    // A right edge of -1 marks an empty box, so a loop from left to right would not run.
    EXPECT_EQ(inactive.inkRight, -1);
}

TEST(TestCardLayers, OverlayTargetWidth) {
    TestCardOverlay o = TestCardOverlay::Defaults(0);
    EXPECT_EQ(OverlayTargetWidth(o, 1920), 231);  // ceil(230.4)
    o.opacity = 0;
    EXPECT_EQ(OverlayTargetWidth(o, 1920), 0);
    o.opacity = 1;
    o.size = 0;
    EXPECT_EQ(OverlayTargetWidth(o, 1920), 0);
    o.size = 0.12;
    o.enabled = false;
    EXPECT_EQ(OverlayTargetWidth(o, 1920), 0);
    o.enabled = true;
    // The width is clamped to 1 times the card width, not 3 * 1920 = 5760.
    o.size = 3;  // clamped to the whole width
    EXPECT_EQ(OverlayTargetWidth(o, 1920), 1920);
}

// Repeats one RGBA value w * h times, with colours not yet multiplied by alpha, which is the form
// ReduceCardPicture takes.
std::vector<std::uint8_t> Straight(int w, int h, std::array<std::uint8_t, 4> px) {
    std::vector<std::uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), px.begin(), px.end());
    return v;
}

TEST(TestCardLayers, ReduceByAnIntegerBoxFactor) {
    const auto wide = Straight(1000, 10, {10, 20, 30, 255});
    const TestCardPicture reduced = ReduceCardPicture(wide.data(), 1000, 10, 230);
    // 1000 / 230 rounds down to 4, so the result is never narrower than the target. The ten rows
    // give two full boxes, and the last two rows are dropped.
    EXPECT_EQ(reduced.width, 250);  // factor 4
    EXPECT_EQ(reduced.height, 2);
    // A target wider than the source does not enlarge it, and a target of 0 leaves the size as it
    // is.
    EXPECT_EQ(ReduceCardPicture(wide.data(), 1000, 10, 1200).width, 1000);
    EXPECT_EQ(ReduceCardPicture(wide.data(), 1000, 10, 0).width, 1000);
    EXPECT_EQ(reduced.pixels[0], 10);
    EXPECT_EQ(reduced.pixels[3], 255);
    EXPECT_EQ(ReduceCardPicture(nullptr, 10, 10, 5).width, 0);
    EXPECT_EQ(ReduceCardPicture(wide.data(), 0, 10, 5).width, 0);

    // Premultiplied averages over a 2 x 2 box.
    const std::vector<std::uint8_t> quad = {200, 100, 50, 128, 0, 0, 0, 0, 200, 100, 50, 128, 0, 0, 0, 0};
    // Two of the four pixels have colour 200 and alpha 128. Premultiplied, that is 2 * 200 * 128 /
    // 255 / 4 = 50.2, stored as 50, and the alpha is 2 * 128 / 4 = 64. Averaging without
    // premultiplying would let the transparent pixels distort the colour.
    const TestCardPicture one = ReduceCardPicture(quad.data(), 2, 2, 1);
    ASSERT_EQ(one.width, 1);
    const double a = 128 / 255.0;
    EXPECT_EQ(one.pixels[0], static_cast<int>(2 * 200 * a / 4 + 0.5));
    EXPECT_EQ(one.pixels[1], static_cast<int>(2 * 100 * a / 4 + 0.5));
    EXPECT_EQ(one.pixels[3], 64);
    // Rows beyond the last full box are dropped.
    const auto odd = Straight(5, 3, {255, 255, 255, 255});
    const TestCardPicture dropped = ReduceCardPicture(odd.data(), 5, 3, 2);
    EXPECT_EQ(dropped.width, 2);
    EXPECT_EQ(dropped.height, 1);
}

TEST(TestCardLayers, PlacePicture) {
    auto tall = std::make_shared<TestCardPicture>();
    tall->width = 100;
    tall->height = 1000;
    tall->pixels.assign(100 * 1000 * 4, 255);
    const TestCardOverlay o = TestCardOverlay::Defaults(0);
    const TestCardPictureLayer layer = PlaceCardPicture(o, 1920, 1080, tall);
    ASSERT_TRUE(layer.active);
    // At the wanted width 0.12 * 1920 = 230.4 the picture would be ten times as high, 2304. It is
    // therefore fitted to the card height 1080, which reduces the width to 108.
    EXPECT_DOUBLE_EQ(layer.height, 1080);  // 2304 would not fit
    EXPECT_NEAR(layer.width, 108, 1e-9);
    // The alignment shares out the free space, not the card width: 4 percent of 1812 is 72.48. No
    // height is left over, so the top is 0.
    EXPECT_NEAR(layer.left, (1920 - 108) * 0.04, 1e-9);
    EXPECT_DOUBLE_EQ(layer.top, 0);

    auto wide = std::make_shared<TestCardPicture>(*tall);
    // The copied pixels no longer match this size, but placement works from width and height
    // alone.
    wide->width = 400;
    wide->height = 200;
    const TestCardPictureLayer placed = PlaceCardPicture(TestCardOverlay::Defaults(2), 1920, 1080, wide);
    EXPECT_NEAR(placed.width, 230.4, 1e-9);
    EXPECT_NEAR(placed.height, 115.2, 1e-9);
    EXPECT_NEAR(placed.left, (1920 - 230.4) * 0.96, 1e-9);
    EXPECT_NEAR(placed.top, (1080 - 115.2) * 0.82, 1e-9);

    EXPECT_FALSE(PlaceCardPicture(o, 1920, 1080, nullptr).active);
    TestCardOverlay off = o;
    off.opacity = 0;
    const TestCardPictureLayer none = PlaceCardPicture(off, 1920, 1080, tall);
    EXPECT_FALSE(none.active);
    // A hidden overlay does not hold on to the picture passed in.
    EXPECT_FALSE(none.picture);
}

}  // namespace
}  // namespace common_ketra
