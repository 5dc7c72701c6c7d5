/*
 * Compares FillTestCardRows, which fills in spans, byte for byte with a reference that evaluates
 * the card at each pixel. Cards come from BuiltCard or RandomCard, Region describes the window and
 * size, and ExpectSameFill runs both fills and then repeats the span fill in bands. The cards
 * range from the defaults through seeded random ones to settings that are not numbers. A last test
 * checks that the key of the fill cache changes with what the fill reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "image/test_card_build.h"
#include "image/test_card_fill_cache.h"
#include "image/test_card_raster.h"
#include "image_test_support.h"
#include "random_test_cards.h"
#include "reference/test_card_fill_reference.h"

namespace common_ketra {
namespace {

using testing::BuiltCard;
using testing::RandomCard;

// The span fill and the evaluation at every pixel give the same bytes, over whole regions and over bands
// of rows.
void ExpectSameFill(const TestCardState& state, const TestCardRegion& region, const std::string& what) {
    const std::size_t bytes = static_cast<std::size_t>(region.width) * region.height * region.channels;
    // Both buffers start at 7, so a byte that one fill leaves unwritten shows up as a difference
    // unless the other happens to write 7 there.
    std::vector<std::uint8_t> spans(bytes, 7), direct(bytes, 7);
    FillTestCardRows(state, region, 0, region.height, spans.data());
    reference::FillTestCardRows(state, region, 0, region.height, direct.data());
    std::size_t first = bytes;
    for (std::size_t i = 0; i < bytes && first == bytes; ++i)
        if (spans[i] != direct[i]) first = i;
    // The byte offset is turned into a position: with width 10 and three channels, byte 95 is row
    // 95 / 30 = 3 and column 95 % 30 / 3 = 1. A failing ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(first, bytes) << what << ": first different byte at row "
                            << first / (static_cast<std::size_t>(region.width) * region.channels)
                            << ", column "
                            << first % (static_cast<std::size_t>(region.width) * region.channels) /
                                   region.channels;
    // Bands of rows fill the same bytes as the whole.
    std::vector<std::uint8_t> bands(bytes, 7);
    // The first band covers rows -3 to 9 and the last may run past the bottom, so the fill must
    // clip its row range to the picture or it would write outside the buffer.
    for (std::int32_t r = -3; r < region.height; r += 13)
        FillTestCardRows(state, region, r, r + 13, bands.data());
    EXPECT_EQ(bands, spans) << what;
}

// Without a window the region shows the whole card. u0 may be greater than u1, which mirrors the
// picture, and no argument is checked.
TestCardRegion Region(std::int32_t w, std::int32_t h, double u0 = 0, double v0 = 0, double u1 = 1,
                      double v1 = 1) {
    TestCardRegion r;
    r.width = w;
    r.height = h;
    r.sRGB = 1;
    r.u0 = u0;
    r.v0 = v0;
    r.u1 = u1;
    r.v1 = v1;
    return r;
}

TEST(TestCardFill, DefaultCardInEveryKindOfRegion) {
    const TestCardState state = BuiltCard(TestCardParams{});
    // Makes sure the card really carries its three text rasters, since the comparisons below would
    // pass without covering text if they were absent.
    ASSERT_EQ(std::count_if(state.textLayers.begin(), state.textLayers.end(),
                            [](const TestCardTextLayer& t) { return t.active && t.coverage; }),
              3);  // the name, the resolution and the ratio
    ExpectSameFill(state, Region(1920, 1080), "full card");
    TestCardRegion viewport = Region(1024, 576);
    viewport.viewportStyle = 1;
    viewport.sRGB = 0;
    ExpectSameFill(state, viewport, "viewport texture");
    ExpectSameFill(state, Region(700, 500, 0.1, 0.05, 0.45, 0.5), "gobo window");
    // The window is two card widths wide, so 320 of the 640 columns lie on the card and 160 on
    // either side lie beyond it.
    ExpectSameFill(state, Region(640, 200, -0.5, 0.2, 1.5, 0.9), "beyond the card");
    ExpectSameFill(state, Region(300, 170, 1, 1, 0, 0), "mirrored");
    // With u0 equal to u1 the step from column to column is 0, so a fill that divides by that step
    // would fail here.
    ExpectSameFill(state, Region(211, 97, 0.3, 0.3, 0.3, 0.7), "one column of the card");
    TestCardRegion rgba = Region(480, 270);
    rgba.channels = 4;
    ExpectSameFill(state, rgba, "four channels");
    ExpectSameFill(state, Region(96, 54), "zoomed out");
}

// A seeded set of cards: every element on and off, odd and even strokes, grid steps from the smallest,
// rings, markers and outlines of all sizes, text with halos, pictures with transparent parts, greyscale
// and invert, small and odd card sizes.
TEST(TestCardFill, RandomCardsMatchTheEvaluationAtEveryPixel) {
    // The fixed seed repeats the same cards on each run. The standard leaves the distribution's
    // algorithm open, so another standard library may draw different ones.
    std::mt19937 rng(4102);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int c = 0; c < 40; ++c) {
        const std::int32_t sizes[][2] = {{1, 1}, {7, 3}, {333, 211}, {640, 360}, {1920, 1080}, {97, 400}};
        const auto& size = sizes[c % 6];
        const TestCardState state = RandomCard(rng, c, size[0], size[1]);
        // The picture is capped at 500 x 300, so the 1920 x 1080 card is shown reduced while the
        // small cards keep their own size.
        const std::int32_t w = std::max(1, std::min(size[0], 500)), h = std::max(1, std::min(size[1], 300));
        ExpectSameFill(state, Region(w, h), "card " + std::to_string(c));
        // The window starts between -0.3 and 0.7 and ends between 0.5 and 1.5, so some windows
        // reach beyond the card and some are mirrored. Adding 1 keeps the size above 0 for the 1 x
        // 1 card.
        TestCardRegion viewport =
            Region(w / 2 + 1, h / 2 + 1, u(rng) - 0.3, u(rng) - 0.3, u(rng) + 0.5, u(rng) + 0.5);
        viewport.viewportStyle = 1;
        ExpectSameFill(state, viewport, "card " + std::to_string(c) + " viewport window");
    }
}

TEST(TestCardFill, StraySettingsStillMatch) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestCardState state = BuiltCard(TestCardParams{});
    // Comparisons with a NaN are false, so a test and its negated form take different branches.
    // What is required is agreement with the reference, not a particular picture.
    state.layout.lineWidth = nan;
    ExpectSameFill(state, Region(320, 180), "lines not a number");
    state = BuiltCard(TestCardParams{});
    state.layout.markerOutline = nan;
    ExpectSameFill(state, Region(320, 180), "outline not a number");
    state = BuiltCard(TestCardParams{});
    state.layout.gridColour = {1e300, -1e300, 0};  // a blend of coverage 0 is no longer the identity
    // Infinity times a coverage of 0 is a NaN, so skipping pixels the ring does not cover can give
    // other bytes than blending there.
    state.layout.ringColour1 = {std::numeric_limits<double>::infinity(), 0, 0};
    ExpectSameFill(state, Region(320, 180), "colours out of range");
    ExpectSameFill(state, Region(64, 32, nan, 0, 1, 1), "window not a number");
    ExpectSameFill(state, Region(64, 32, 0, 0, 1, nan), "rows not a number");
}

TEST(TestCardFill, BackgroundOnlyCardIsOneColour) {
    TestCardParams p;
    p.showBorder = p.showCentreCross = p.showCentreMarkers = p.showGrid = p.showEdgeMarkers =
        p.showDiagonals = p.showCornerMarkers = p.showRings = false;
    TestCardState state;
    // Only the layout is resolved. BuildTestCardState is not called, so there are no text or
    // picture layers and just the field remains.
    state.layout = ResolveTestCardLayout(p);
    state.invert = true;
    ExpectSameFill(state, Region(333, 77), "background");
    std::vector<std::uint8_t> px(333 * 77 * 3);
    FillTestCardRows(state, Region(333, 77), 0, 77, px.data());
    // Inverting turns the field 0.25 into 1 - 0.25 = 0.75. The step of 3 looks at the first
    // channel of each pixel.
    for (std::size_t i = 0; i < px.size(); i += 3) ASSERT_EQ(px[i], SRGBEncodeByte(0.75)) << i;
}

TEST(TestCardFill, CacheKeyNamesEverythingTheFillReads) {
    const TestCardState state = BuiltCard(TestCardParams{});
    const TestCardRegion region = Region(64, 36);
    const std::string key = TestCardFillKey(state, region);
    EXPECT_EQ(TestCardFillKey(BuiltCard(TestCardParams{}), region),
              key);  // the text buffers come from the cache
    std::vector<std::pair<const char*, std::string>> changed;
    // Changes copies of the state and the region, so each key differs from the original by one
    // change only.
    const auto with = [&](const char* what, auto change) {
        TestCardState s = state;
        TestCardRegion r = region;
        change(s, r);
        changed.emplace_back(what, TestCardFillKey(s, r));
    };
    with("line width", [](TestCardState& s, TestCardRegion&) { s.layout.lineWidth += 1; });
    with("ring colour", [](TestCardState& s, TestCardRegion&) { s.layout.ringColour3.g = 0.5; });
    with("rings", [](TestCardState& s, TestCardRegion&) { s.layout.showRings = false; });
    with("invert", [](TestCardState& s, TestCardRegion&) { s.invert = true; });
    with("text alpha", [](TestCardState& s, TestCardRegion&) { s.textLayers[5].textAlpha = 0.5; });
    with("text buffer", [](TestCardState& s, TestCardRegion&) {
        // The copies hold the same bytes in new buffers, and the key must still change: it tells
        // buffers apart by identity, not by content.
        for (TestCardTextLayer& t : s.textLayers)
            if (t.coverage) t.coverage = std::make_shared<TextCoverage>(*t.coverage);
    });
    with("picture", [](TestCardState& s, TestCardRegion&) { s.pictureLayers[0].active = true; });
    with("picture index", [](TestCardState& s, TestCardRegion&) { s.pictureLayerIndex = 2; });
    with("window", [](TestCardState& s, TestCardRegion& r) { r.u1 = 0.5; });
    with("viewport style", [](TestCardState&, TestCardRegion& r) { r.viewportStyle = 1; });
    with("channels", [](TestCardState&, TestCardRegion& r) { r.channels = 4; });
    for (const auto& [what, other] : changed) EXPECT_NE(other, key) << what;

    // A cached fill keeps the buffers its key names.
    const auto fill = NewTestCardFill(state, std::vector<std::uint8_t>(64 * 36 * 3, 1));
    // As long as the fill owns the buffers, their memory cannot be reused for another text that
    // would then match the old key.
    std::size_t buffers = 0;
    for (const TestCardTextLayer& t : state.textLayers) buffers += t.coverage != nullptr;
    EXPECT_EQ(fill->buffers.size(), buffers);
    EXPECT_EQ(fill->pixels.size(), 64u * 36 * 3);
}

}  // namespace
}  // namespace common_ketra
