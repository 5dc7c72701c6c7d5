/*
 * Checks how the values of a luma map video post become plain settings: fallbacks, limits, the
 * choice of post and a gradient that cannot be read. A test writes raw values into the container
 * of a post, then reads them through ReadLumaMapSettings, which takes a post, or
 * FindLumaMapSettings, which looks for one in the document. AddPost gives posts a gradient from
 * black to red, so the ends of the colour table are known.
 */
#include "projector/illumination/luma_settings.h"

#include <gtest/gtest.h>

#include "host/gradient.h"
#include "math/colour_ramps.h"

namespace cinema {
namespace {

// Red equals the position along this ramp, so a colour read at 0.5 must have 0.5 red.
Gradient BlackToRed() {
    Gradient g;
    GradientKnot k;
    k.col = Vector(0, 0, 0);
    k.pos = 0.0;
    g.InsertKnot(k);
    k.col = Vector(1, 0, 0);
    k.pos = 1.0;
    g.InsertKnot(k);
    return g;
}

class LumaSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = BaseDocument::Alloc();
        ASSERT_NE(doc_, nullptr);
    }
    void TearDown() override { BaseDocument::Free(doc_); }
    // Appends the post, so the order of the calls is the order in which the document lists them.
    // Only the gradient is written; other values come from the reader's fallbacks.
    BaseVideoPost* AddPost(Int32 type = kLumaMapVideoPostId) {
        BaseVideoPost* post = BaseVideoPost::Alloc(type);
        EXPECT_NE(post, nullptr);
        doc_->GetActiveRenderData()->InsertVideoPostLast(post);
        post->GetDataInstance()->SetData(kLumaGradient, MakeGradientData(BlackToRed()));
        return post;
    }
    BaseDocument* doc_ = nullptr;
};

TEST_F(LumaSettingsTest, DefaultsOfAnEmptyPost) {
    BaseVideoPost* post = AddPost();
    LumaMapSettings s;
    ASSERT_TRUE(FindLumaMapSettings(doc_, s));
    // The reader's fallback for a missing value; LumaMapVideoPost::Init writes 1.0 instead.
    EXPECT_DOUBLE_EQ(s.opacity, 0.8);
    EXPECT_FALSE(s.colourUnlit);
    EXPECT_TRUE(s.showLegend);
    EXPECT_TRUE(s.autoRange);
    EXPECT_EQ(s.minLux, 0.0);
    EXPECT_EQ(s.maxLux, 1000.0);
    EXPECT_EQ(s.cellSize, 10.0);
    EXPECT_EQ(s.refineLevels, 2);
    EXPECT_TRUE(s.shadows);
    ASSERT_EQ(s.colourTable.size(), 256u);
    EXPECT_EQ(s.colourTable.front(), (common_ketra::RgbColour{0, 0, 0}));
    EXPECT_EQ(s.colourTable.back(), (common_ketra::RgbColour{1, 0, 0}));
    // In a table of 256 this lies at 127.5, between two entries, so the tolerance holds only if
    // they are blended.
    EXPECT_NEAR(s.ColourAt(0.5).r, 0.5, 1e-9);
    EXPECT_EQ(s.dataDirty, post->GetDirty(DirtyFlags::Data));
}

TEST_F(LumaSettingsTest, ReadingRulesAsATable) {
    struct Case {
        const char* name;
        Int32 id;
        GeData value;
        // Answers a double for whole numbers too, so that one column serves both kinds.
        double (*read)(const LumaMapSettings&);
        double expected;
    };
    const Case cases[] = {
        {"opacity 1.7", kLumaOpacity, GeData(1.7), [](const LumaMapSettings& s) { return s.opacity; }, 1.0},
        {"opacity -1", kLumaOpacity, GeData(-1.0), [](const LumaMapSettings& s) { return s.opacity; }, 0.0},
        {"refinement 9", kLumaRefineLevels, GeData(Int32(9)),
         [](const LumaMapSettings& s) { return double(s.refineLevels); }, 4.0},
        {"refinement -2", kLumaRefineLevels, GeData(Int32(-2)),
         [](const LumaMapSettings& s) { return double(s.refineLevels); }, 0.0},
        {"cell size 0.05", kLumaCellSize, GeData(0.05), [](const LumaMapSettings& s) { return s.cellSize; },
         0.2},
        {"negative maximum", kLumaMaxLux, GeData(-50.0), [](const LumaMapSettings& s) { return s.maxLux; },
         0.0},
        {"negative minimum", kLumaMinLux, GeData(-5.0), [](const LumaMapSettings& s) { return s.minLux; },
         0.0},
    };
    for (const Case& c : cases) {
        BaseVideoPost* post = AddPost();
        post->GetDataInstance()->SetData(c.id, c.value);
        LumaMapSettings s;
        EXPECT_TRUE(ReadLumaMapSettings(post, doc_, s)) << c.name;
        EXPECT_EQ(c.read(s), c.expected) << c.name;
        BaseVideoPost::Free(post);
    }
}

TEST_F(LumaSettingsTest, ANegativeMaximumWithoutAutoRangeSpansOneLux) {
    BaseVideoPost* post = AddPost();
    post->GetDataInstance()->SetFloat(kLumaMaxLux, -50.0);
    post->GetDataInstance()->SetFloat(kLumaMinLux, 20.0);
    post->GetDataInstance()->SetBool(kLumaAutoRange, false);
    LumaMapSettings s;
    ASSERT_TRUE(FindLumaMapSettings(doc_, s));
    // The maximum is read as 0, below the minimum of 20, so the top becomes 20 + 1. With the
    // automatic range off the peak of 500 plays no part.
    const auto [bottom, top] = common_ketra::LumaRange(500.0, s.minLux, s.maxLux, s.autoRange);
    EXPECT_EQ(bottom, 20.0);
    EXPECT_EQ(top, 21.0);
}

TEST_F(LumaSettingsTest, OnlyTheFirstLumaMapCounts) {
    LumaMapSettings s;
    EXPECT_FALSE(FindLumaMapSettings(doc_, s));  // no video post
    EXPECT_FALSE(FindLumaMapSettings(nullptr, s));
    AddPost(77);
    EXPECT_FALSE(FindLumaMapSettings(doc_, s));  // none of the kind
    BaseVideoPost* first = AddPost();
    first->GetDataInstance()->SetFloat(kLumaOpacity, 0.3);
    BaseVideoPost* second = AddPost();
    second->GetDataInstance()->SetFloat(kLumaOpacity, 0.6);
    ASSERT_TRUE(FindLumaMapSettings(doc_, s));
    EXPECT_DOUBLE_EQ(s.opacity, 0.3);
    first->SetEnabled(false);
    s.opacity = 0.1;
    // The second post is still enabled, but a disabled first one ends the search, and s goes back
    // to its defaults.
    EXPECT_FALSE(FindLumaMapSettings(doc_, s));
    EXPECT_DOUBLE_EQ(s.opacity, 0.8);  // the defaults
    EXPECT_TRUE(s.colourTable.empty());
    EXPECT_FALSE(ReadLumaMapSettings(second, nullptr, s));
    EXPECT_FALSE(ReadLumaMapSettings(nullptr, doc_, s));
}

TEST_F(LumaSettingsTest, AGradientThatFailsLeavesGrey) {
    BaseVideoPost* post = AddPost();
    post->GetDataInstance()->SetFloat(kLumaOpacity, 0.4);
    // Fails one preparation only, so it has to come right before the read.
    FailNextGradientPreparations(1);
    LumaMapSettings s;
    // False although opacity was read; the table is still full, so a lookup in it finds a colour.
    EXPECT_FALSE(FindLumaMapSettings(doc_, s));
    EXPECT_DOUBLE_EQ(s.opacity, 0.4);  // the values were read
    ASSERT_EQ(s.colourTable.size(), 256u);
    for (const common_ketra::RgbColour& c : s.colourTable)
        EXPECT_EQ(c, (common_ketra::RgbColour{0.5, 0.5, 0.5}));
    post->GetDataInstance()->SetFloat(kLumaGradient, 1.0);  // no gradient at all
    EXPECT_FALSE(FindLumaMapSettings(doc_, s));
    EXPECT_EQ(s.colourTable.size(), 256u);
}

}  // namespace
}  // namespace cinema
