#include "image/test_card_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "random_test_cards.h"

namespace common_ketra {
namespace {

using testing::BuiltCard;
using testing::RandomCard;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

bool SameBits(const Rgb& a, const Rgb& b) {
    return std::memcmp(&a, &b, sizeof(Rgb)) == 0;
}

std::string Text(const Rgb& c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.17g, %.17g, %.17g)", c.r, c.g, c.b);
    return buffer;
}

// The filters a render, an area sample and the viewport use, the limits of both tile sets on either side,
// filters beyond the bounded range, and filters the evaluation repairs.
const double kFilters[] = {0.75, 2.5, 3.0, 3.0000001, 4.2, 8.0, 8.0000001, 9.5, 64.0, 70.0, 1e-9, kNan};

// The points of a card the comparison visits: a seeded scatter over the card and a margin around it, and
// fine sweeps across the rows and columns where the elements' reaches end (the centre lines, the grid's
// first lines, the marker bands and the border).
std::vector<CardPoint> Points(const TestCardLayout& L, std::uint32_t seed, int scattered, double sweep) {
    std::mt19937 rng(seed);
    const double W = L.width, H = L.height;
    std::uniform_real_distribution<double> ux(-0.05 * W - 3, 1.05 * W + 3), uy(-0.05 * H - 3, 1.05 * H + 3);
    std::vector<CardPoint> points;
    for (int i = 0; i < scattered; ++i) points.push_back({ux(rng), uy(rng)});
    const double step = std::max(0.0625, std::max(W, H) / sweep);
    const double across[] = {H / 2, H / 2 + 0.5,        std::floor(H / 2) + L.gridStep + 0.25,
                             2.0,   0.5 * L.markerSize, H - 0.3};
    for (const double y : across)
        for (double x = -4; x <= W + 4; x += step) points.push_back({x, y});
    const double down[] = {W / 2, W / 2 - 0.5,        std::floor(W / 2) - L.gridStep - 0.25,
                           1.0,   0.5 * L.markerSize, W - 0.7};
    for (const double x : down)
        for (double y = -4; y <= H + 4; y += step) points.push_back({x, y});
    return points;
}

// The sampler (with and without its tiles) gives EvaluateTestCard's bits at every point and filter, for
// the state's own layout and its viewport variant.
void ExpectSameAsEvaluation(const TestCardState& state, const std::string& what, int scattered = 4000,
                            std::uint32_t seed = 7, double sweep = 800) {
    for (const bool viewport : {false, true}) {
        const TestCardLayout layout = viewport ? state.layout.ForViewport() : state.layout;
        const TestCardSampler tiled(state, layout, true), plain(state, layout, false);
        const std::vector<CardPoint> points = Points(layout, seed, scattered, sweep);
        int failures = 0;
        for (const double aa : kFilters) {
            for (const CardPoint& p : points) {
                const Rgb want = EvaluateTestCard(state, layout, p.x, p.y, aa);
                for (const TestCardSampler* sampler : {&tiled, &plain}) {
                    const Rgb got = sampler->Evaluate(p.x, p.y, aa);
                    if (!SameBits(got, want) && ++failures <= 5) {
                        ADD_FAILURE()
                            << what << (viewport ? ", viewport" : "") << (sampler == &tiled ? ", tiled" : "")
                            << " at (" << p.x << ", " << p.y << ") filter " << aa << ": " << Text(got)
                            << " instead of " << Text(want);
                    }
                }
            }
        }
        ASSERT_EQ(failures, 0) << what;
    }
}

TEST(TestCardSampler, DefaultCardsInBothOrientations) {
    TestCardParams landscape;
    landscape.name = "Stage rig";
    landscape.label = "left wall";
    TestCardParams portrait = landscape;
    portrait.width = 1080;
    portrait.height = 1920;
    portrait.lineWidth = 3.0;  // odd strokes sit on pixel centres
    portrait.haloPixels = 5.0;
    TestCardParams even = landscape;
    even.width = 1280;
    even.height = 800;
    even.lineWidth = 2.0;
    even.patternScale = 2;
    for (const auto& [params, what] :
         {std::pair{landscape, "1920 x 1080"}, std::pair{portrait, "1080 x 1920"},
          std::pair{even, "1280 x 800, even strokes"}}) {
        const TestCardState state = BuiltCard(params);
        ASSERT_TRUE(TestCardSampler(state, state.layout, true).Bounded()) << what;
        ExpectSameAsEvaluation(state, what, 12000, 7, 2500);
    }
}

// The text layers skip the blocks of their buffers without ink: a dense scan over a large name with a wide
// halo, where ink and empty blocks alternate.
TEST(TestCardSampler, TextWithHalosAtEveryPixel) {
    TestCardParams p;
    p.width = 480;
    p.height = 270;
    p.name = "Qy 8 Hall";
    p.haloPixels = 6.0;
    p.label = "jig";
    p.showGrid = p.showRings = p.showDiagonals = false;
    const TestCardState state = BuiltCard(p);
    const TestCardSampler sampler(state, state.layout, true);
    int failures = 0;
    for (const double aa : {0.75, 2.5, 8.0})
        for (double y = -2; y < p.height + 2; y += 0.53)
            for (double x = -2; x < p.width + 2; x += 0.61) {
                const Rgb want = EvaluateTestCard(state, state.layout, x, y, aa);
                if (!SameBits(sampler.Evaluate(x, y, aa), want) && ++failures <= 5)
                    ADD_FAILURE() << "at (" << x << ", " << y << ") filter " << aa;
            }
    EXPECT_EQ(failures, 0);
}

// A seeded set of cards: every element on and off, odd, even and fractional strokes, the smallest grid
// steps, rings, markers and outlines of all sizes, text with halos, pictures under and over the text,
// greyscale and invert, tiny, odd, portrait and landscape sizes.
TEST(TestCardSampler, RandomCardsMatchTheEvaluation) {
    std::mt19937 rng(55);
    const std::int32_t sizes[][2] = {{1, 1},     {7, 3},    {333, 211},  {211, 333},
                                     {640, 360}, {97, 400}, {1920, 1200}};
    for (int c = 0; c < 21; ++c) {
        const TestCardState state = RandomCard(rng, c, sizes[c % 7][0], sizes[c % 7][1]);
        ExpectSameAsEvaluation(state, "card " + std::to_string(c), 3000, static_cast<std::uint32_t>(c));
    }
}

// Settings outside the range where the bounds hold take the evaluation itself, as do samples far off the
// card; both still match.
TEST(TestCardSampler, StraySettingsAndPointsStillMatch) {
    const TestCardState base = BuiltCard(TestCardParams{});
    const struct {
        const char* what;
        void (*change)(TestCardState&);
        bool bounded;
    } cases[] = {
        {"lines not a number", [](TestCardState& s) { s.layout.lineWidth = kNan; }, false},
        {"outline not a number", [](TestCardState& s) { s.layout.markerOutline = kNan; }, false},
        {"a colour whose blend of 0 is not the identity",
         [](TestCardState& s) {
             s.layout.gridColour = {1e300, -1e300, 0};
         },
         false},
        {"an infinite ring colour",
         [](TestCardState& s) {
             s.layout.ringColour1 = {std::numeric_limits<double>::infinity(), 0, 0};
         },
         false},
        {"a background of negative zeros",
         [](TestCardState& s) {
             s.layout.backgroundColour = {-0.0, 0.5, -0.0};
         },
         false},
        {"a text colour not a number", [](TestCardState& s) { s.textLayers.at(0).textColour.g = kNan; },
         false},
        {"a huge card", [](TestCardState& s) { s.layout.width = 3e7; }, false},
        {"a grid step below a pixel", [](TestCardState& s) { s.layout.gridStep = 0.5; }, true},
        {"rings of no spacing", [](TestCardState& s) { s.layout.ringSpacing = -1; }, false},
        {"negative strokes and markers",
         [](TestCardState& s) {
             s.layout.lineWidth = -2;
             s.layout.markerSize = -40;
             s.layout.markerOutline = -1;
         },
         true},
        {"a text layer without a buffer", [](TestCardState& s) { s.textLayers.at(0).coverage.reset(); },
         true},
        {"a picture far away",
         [](TestCardState& s) {
             TestCardPictureLayer pic;
             pic.active = true;
             pic.left = 1e12;
             pic.width = 1e13;
             pic.height = 50;
             pic.picture = std::make_shared<TestCardPicture>(TestCardPicture{1, 1, {200, 10, 10, 255}});
             s.pictureLayers.push_back(pic);
             s.pictureLayerIndex = 0;
         },
         true},
    };
    for (const auto& c : cases) {
        TestCardState state = base;
        c.change(state);
        EXPECT_EQ(TestCardSampler(state, state.layout, true).Bounded(), c.bounded) << c.what;
        ExpectSameAsEvaluation(state, c.what, 1500, 7, 300);
    }
    const TestCardSampler sampler(base, base.layout, true);
    for (const CardPoint p :
         {CardPoint{kNan, 3}, CardPoint{3, kNan}, CardPoint{-2e7, 540}, CardPoint{960, 5e9},
          CardPoint{std::numeric_limits<double>::infinity(), 0}, CardPoint{-0.0, -0.0}}) {
        EXPECT_TRUE(
            SameBits(sampler.Evaluate(p.x, p.y, 1.0), EvaluateTestCard(base, base.layout, p.x, p.y, 1.0)))
            << p.x << ", " << p.y;
    }
}

TEST(TestCardSampler, AreaSamplesMatchTheStatesAreaSample) {
    TestCardParams p;
    p.name = "Stage rig";
    const TestCardState state = BuiltCard(p);
    const TestCardSampler sampler(state, state.layout, true);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> ux(-20, 1940), uy(-20, 1100);
    for (const double f : {0.5, 5.0, 8.0, 9.0, 17.0, 33.0, 40.0}) {
        for (int i = 0; i < 400; ++i) {
            const double x = ux(rng), y = uy(rng);
            ASSERT_TRUE(SameBits(SampleTestCardArea(sampler, x, y, f), SampleTestCardArea(state, x, y, f)))
                << x << ", " << y << " footprint " << f;
        }
    }
}

// Shaders of the same card share one sampler while any holds it; a card that differs in any value, or in
// the layout drawn, gets its own.
TEST(TestCardSampler, SameCardsShareOneSampler) {
    TestCardParams p;
    p.name = "Stage rig";
    p.lineWidth = 0.5;                                       // the viewport draws it one pixel wide
    const TestCardState a = BuiltCard(p), b = BuiltCard(p);  // the text buffers come from the cache
    const auto first = ShareTestCardSampler(a, a.layout, true);
    EXPECT_EQ(ShareTestCardSampler(b, b.layout, true), first);
    EXPECT_NE(ShareTestCardSampler(a, a.layout, false), first);
    EXPECT_NE(ShareTestCardSampler(a, a.layout.ForViewport(), true), first);
    TestCardState inverted = a;
    inverted.invert = true;
    const auto other = ShareTestCardSampler(inverted, inverted.layout, true);
    EXPECT_NE(other, first);
    EXPECT_TRUE(other->State().invert);
    p.name = "Stage rig 2";
    EXPECT_NE(ShareTestCardSampler(BuiltCard(p), a.layout, true), first);
    EXPECT_EQ(first.use_count(), 1);  // the sharing itself keeps no sampler alive
}

}  // namespace
}  // namespace common_ketra
