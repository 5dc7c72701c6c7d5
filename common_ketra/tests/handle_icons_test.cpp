#include "math/handle_icons.h"

#include <gtest/gtest.h>

#include <cmath>

namespace common_ketra {
namespace {

void ExpectAt(const HandleIcon& icon, double x, double y) {
    EXPECT_TRUE(icon.valid);
    EXPECT_NEAR(icon.x, x, 1e-9);
    EXPECT_NEAR(icon.y, y, 1e-9);
}

double Distance(const HandleIcon& a, const HandleIcon& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(LayoutHandleIconOffsets, FarApartIconsKeepTheirPlaces) {
    const std::array<HandleIcon, 4> icons = {
        {{true, 0, 0}, {true, 100, 0}, {true, 0, 100}, {true, 100, 100}}};
    const std::array<HandleIcon, 4> placed = LayoutHandleIconOffsets(icons, 28);
    for (int i = 0; i < 4; ++i) ExpectAt(placed[i], icons[i].x, icons[i].y);
}

TEST(LayoutHandleIconOffsets, IconOnTopOfIconZeroMovesAlongMinusTheNormal) {
    // Edge from icon 3 (left) to icon 0: normal (0, 1); icon 1 on icon 0 moves to -n.
    const std::array<HandleIcon, 4> icons = {
        {{true, 100, 50}, {true, 100, 50}, {false, 0, 0}, {true, 0, 50}}};
    const std::array<HandleIcon, 4> placed = LayoutHandleIconOffsets(icons, 28);
    ExpectAt(placed[0], 100, 50);
    ExpectAt(placed[1], 100, 50 - 42);
    EXPECT_FALSE(placed[2].valid);
    EXPECT_EQ(placed[2].x, 0.0);
    ExpectAt(placed[3], 0, 50);

    // Icon 2 on icon 0 prefers +n; with icon 1 above the edge, n flips to point away from it.
    const std::array<HandleIcon, 4> flipped = {
        {{true, 100, 50}, {true, 100, 80}, {true, 100, 50}, {true, 0, 50}}};
    const std::array<HandleIcon, 4> p2 = LayoutHandleIconOffsets(flipped, 28);
    ExpectAt(p2[1], 100, 80 + 42 - 30);  // moved out along its own offset from icon 0 (30 px < 42)
    ExpectAt(p2[2], 100, 50 - 42);       // n = (0, -1) after the flip
}

TEST(PlaceHandleIconsAlongEdge, NearerPlacedIconDecidesAndCandidatesSkipClashes) {
    const std::vector<HandleIcon> icons = {{true, 0, 0}, {true, 40, 0}, {true, 25, 0}};
    const std::vector<HandleIcon> placed = PlaceHandleIconsAlongEdge(icons, {}, 42);
    ExpectAt(placed[0], 0, 0);
    ExpectAt(placed[1], 42, 0);  // moved away from icon 0 along +x
    // Icon 2 is within reach of both and nearer to icon 1 (17 px): it moves away from icon 1, along -x.
    // That candidate lands on icon 0, and so do the +-45 degree ones; +90 degrees (turning -x towards -y)
    // is the first free place.
    ExpectAt(placed[2], 42, -42);
    EXPECT_GE(Distance(placed[2], placed[0]), 42 - 0.001);
}

TEST(PlaceHandleIconsAlongEdge, CrowdedIconStaysAndInvalidIconsNeverBlock) {
    // A dense grid of placed icons leaves no free candidate within three rings.
    std::vector<HandleIcon> icons;
    for (int x = -6; x <= 6; ++x) {
        for (int y = -6; y <= 6; ++y) icons.push_back({true, x * 10.0, y * 10.0});
    }
    icons.push_back({true, 1, 1});
    const std::vector<HandleIcon> placed = PlaceHandleIconsAlongEdge(icons, {}, 12);
    // Early icons that clash are moved; the last one finds no room among all of them.
    ExpectAt(placed.back(), 1, 1);

    const std::vector<HandleIcon> with_invalid = {{false, 5, 5}, {true, 5, 5}, {false, 5, 5}, {true, 50, 50}};
    const std::vector<HandleIcon> p = PlaceHandleIconsAlongEdge(with_invalid, {{1, 0}}, 42);
    EXPECT_FALSE(p[0].valid);
    EXPECT_EQ(p[0].x, 0.0);
    EXPECT_EQ(p[0].y, 0.0);
    ExpectAt(p[1], 5, 5);  // the first valid icon keeps its place
    EXPECT_FALSE(p[2].valid);
    ExpectAt(p[3], 50, 50);
}

TEST(PlaceHandleIconsAlongEdge, MissingPreferredDirectionMeansUp) {
    const std::vector<HandleIcon> placed = PlaceHandleIconsAlongEdge({{true, 0, 0}, {true, 0, 0}}, {}, 20);
    ExpectAt(placed[1], 0, 20);
    const std::vector<HandleIcon> right =
        PlaceHandleIconsAlongEdge({{true, 0, 0}, {true, 0, 0}}, {{}, {3, 0}}, 20);
    ExpectAt(right[1], 20, 0);
}

TEST(ExceedsDragThreshold, TwoPixels) {
    EXPECT_FALSE(ExceedsDragThreshold(1.9, 0));
    EXPECT_TRUE(ExceedsDragThreshold(2, 0));
    EXPECT_TRUE(ExceedsDragThreshold(1.5, 1.5));
    EXPECT_FALSE(ExceedsDragThreshold(0, -1.99));
}

}  // namespace
}  // namespace common_ketra
