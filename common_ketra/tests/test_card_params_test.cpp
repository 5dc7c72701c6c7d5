/*
 * Checks the plain data side of a test card: its default values and clearing, the doubling and
 * halving of its stroke sizes, and the choice of whether a model text is shown next to a name. The
 * last two run through tables, where each row holds an input and the exact result expected.
 */
#include "image/test_card_params.h"

#include <gtest/gtest.h>

namespace common_ketra {
namespace {

TEST(TestCardParams, DefaultsOfBlocksAndOverlays) {
    TestCardParams p;
    // The name, a text and an overlay position are spoiled first, so the checks below prove that
    // SetDefaults overwrites old values and does not rely on a fresh object.
    p.name = "x";
    p.textBlocks[1].text = "changed";
    p.overlays[2].x = 0.3;
    p.SetDefaults();
    EXPECT_EQ(p.name, "Projector 01");
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    const double blockY[3] = {0.78, 0.84, 0.90};
    const double overlayX[3] = {0.04, 0.96, 0.96}, overlayY[3] = {0.06, 0.06, 0.82};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(p.textBlocks[i].enabled);
        EXPECT_TRUE(p.textBlocks[i].text.empty());
        EXPECT_DOUBLE_EQ(p.textBlocks[i].x, 0.04);
        EXPECT_DOUBLE_EQ(p.textBlocks[i].y, blockY[i]);
        EXPECT_DOUBLE_EQ(p.textBlocks[i].size, 0.035);
        EXPECT_DOUBLE_EQ(p.overlays[i].x, overlayX[i]);
        EXPECT_DOUBLE_EQ(p.overlays[i].y, overlayY[i]);
        EXPECT_DOUBLE_EQ(p.overlays[i].size, 0.12);
        EXPECT_TRUE(p.overlays[i].enabled);
    }
    p.label = "L";
    p.Destroy();
    EXPECT_TRUE(p.name.empty());
    EXPECT_TRUE(p.label.empty());
}

TEST(TestCardParams, StrokeScalingTable) {
    struct Case {
        TestCardStrokes in;
        bool doubleThem;
        TestCardStrokes out;
    };
    // Scaling comes first and the limits after it. In the third row 3000 doubles to 6000 and is
    // cut to 4096, 600 to 1200 and then 1024, and 20 to 40 and then 32. In the fourth row a line
    // of 0.3 halves to 0.15 and is raised to 0.25.
    const Case cases[] = {
        {{1.0, 9, 9, 1.0}, false, {0.5, 5, 5, 0.5}},  // lround(4.5) = 5 stays 5
        {{1.0, 7, 7, 0.0}, false, {0.5, 4, 4, 0.0}},  // 3.5 rounds to 4; an outline of 0 stays 0
        {{0.3, 3000, 600, 20.0}, true, {0.6, 4096, 1024, 32.0}},
        {{0.3, 100, 60, 1.0}, false, {0.25, 50, 30, 0.5}},
        {{40.0, 8, 8, 1.0}, true, {64.0, 16, 16, 2.0}},
        {{1.0, 4, 4, 1.0}, false, {0.5, 4, 4, 0.5}},  // 2 is below 5: 4
    };
    for (const Case& c : cases) {
        const TestCardStrokes got = ScaleTestCardStrokes(c.in, c.doubleThem, true);
        EXPECT_DOUBLE_EQ(got.lineWidth, c.out.lineWidth);
        EXPECT_EQ(got.gridStep, c.out.gridStep);
        EXPECT_EQ(got.markerSize, c.out.markerSize);
        EXPECT_DOUBLE_EQ(got.markerOutline, c.out.markerOutline);
    }
    // With the last argument false the strokes come back as they were, even the grid step of 3,
    // which scaling would have raised to at least 4.
    const TestCardStrokes odd{0.3, 3, 3, 0.0};
    EXPECT_EQ(ScaleTestCardStrokes(odd, true, false), odd);
}

TEST(TestCardParams, ModelTextBehindNameTable) {
    // The model is shown unless the name already contains it with the same case. "A7" does not
    // contain "A7 Pro", so that model stays visible.
    const struct {
        const char* name;
        const char* model;
        const char* shown;
    } cases[] = {
        {"Stage left A7", "A7", ""},
        {"Stage left", "A7", "A7"},
        {"A7", "A7 Pro", "A7 Pro"},
        {"Stage a7", "A7", "A7"},
        {"Projector", "", ""},
        {"A7", "A7", ""},
        {"", "A7", "A7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelTextBehindName(c.name, c.model), c.shown) << c.name << " / " << c.model;
}

}  // namespace
}  // namespace common_ketra
