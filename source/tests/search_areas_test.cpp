// The search window's areas above the results: what they paint from the members the dialog writes, and the
// actions their clicks send.
#include "ui/search/search_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/custom_gui.h"
#include "host/input_events.h"
#include "host/interface_colours.h"

namespace cinema {
namespace {

// Puts the area under test in a dialog of its own that records the messages sent to it. The calls
// need "this->" because the base class depends on the template parameter.
template <typename Area>
class Attached : public Area {
public:
    Attached(Int32 w, Int32 h, Int32 gadget) {
        this->SetSize(w, h);
        this->SetDialog(&dialog);
        this->gadgetId = gadget;
    }
    // The dialog is a member and so is destroyed before the Area base; detaching it here keeps the
    // base from holding a pointer to a dead dialog.
    ~Attached() override { this->SetDialog(nullptr); }
    bool Drew(const std::string& text) const {
        const auto& texts = this->DrawnTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const DrawnText& t) { return t.text.Utf8() == text; });
    }
    // Finds the first drawn text that matches in full, or null. The pointer leads into the area's
    // own list, so use it before the area is redrawn.
    const DrawnText* Text(const std::string& text) const {
        const auto& texts = this->DrawnTexts();
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const DrawnText& t) { return t.text.Utf8() == text; });
        return it == texts.end() ? nullptr : &*it;
    }
    CDialog dialog;
};

class SearchAreasTest : public ::testing::Test {
protected:
    // Input state and interface colours are shared by the whole process; without the reset a test
    // could see what an earlier one left.
    void SetUp() override {
        ResetInputState();
        ResetInterfaceColours();
    }
};

TEST_F(SearchAreasTest, HeaderNamesTheWindowAndTheCatalogue) {
    Attached<SearchHeaderArea> header(1200, 44, 1010);
    header.modelCount = 40;
    header.databaseVersion = "2025.1-sample";
    ASSERT_TRUE(header.RedrawArea());
    EXPECT_TRUE(header.Drew("Projector Search"));
    // \xC2\xB7 is the middle dot in UTF-8; the space after it also ends the hex escape, which
    // would otherwise swallow the digits.
    const DrawnText* right = header.Text("DATABASE v2025.1-sample \xC2\xB7 40 MODELS");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->font, FONT_CAPTION);
    // Without a version the "v" goes as well, not just the number.
    header.databaseVersion.clear();
    ASSERT_TRUE(header.RedrawArea());
    EXPECT_TRUE(header.Drew("DATABASE \xC2\xB7 40 MODELS"));
    Int32 w = 0, h = 0;
    EXPECT_TRUE(header.GetMinSize(w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 44);
}

TEST_F(SearchAreasTest, ChipsThatDoNotFitAreCounted) {
    Attached<FilterChipArea> area(400, 30, 1011);
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_TRUE(area.Drew("No filter: the whole library."));
    EXPECT_TRUE(area.hitRects.empty());

    area.chips = {{"brand = aldrion", 0, true}, {"lumens >= 8 000 lm", 1, true}, {"\"zoom\"", 2, false}};
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_TRUE(area.Drew("brand = aldrion"));
    EXPECT_TRUE(area.Drew("lumens >= 8 000 lm"));
    ASSERT_EQ(area.hitRects.size(), 3u);
    EXPECT_FALSE(area.Drew("+1 more"));
    // A right click on the second chip removes nothing by itself: it sends the chip's action, marked.
    const HitRect second = area.hitRects[1];
    // Three pixels inside the chip's left edge and halfway down, so the click lands on the chip
    // whatever its text measures.
    area.InputEvent(
        MakeMouseEvent(second.x1 + 3, (second.y1 + second.y2) / 2, false, 0, BFM_INPUT_MOUSERIGHT));
    ASSERT_EQ(area.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(area.dialog.ReceivedMessages()[0].GetInt32(kAreaActionCode), kActionChip);
    // The value sent is the chip's second field, here 1, by which the dialog knows which condition
    // was meant.
    EXPECT_EQ(area.dialog.ReceivedMessages()[0].GetInt32(kAreaActionValue), 1);
    EXPECT_TRUE(area.dialog.ReceivedMessages()[0].GetBool(kAreaActionRight));
    // The muted chips in `heading`, the free word in `text`.
    EXPECT_EQ(area.Text("brand = aldrion")->colour, area.Palette().heading);

    // Room for two chips (the first with its gap, the second with its 2 pixels), not the third.
    area.DrawSetFont(FONT_LABEL);
    // A pill adds 34 pixels to its text, and the first chip a further 8 for the gap, hence 42. The
    // 20 pixels added below are too few for the third chip.
    const Int32 two = area.MeasureTextWidth(String("brand = aldrion")) + 42 +
                      area.MeasureTextWidth(String("lumens >= 8 000 lm")) + 34 + 2;
    Attached<FilterChipArea> narrow(two + 20, 30, 1011);
    narrow.chips = area.chips;
    ASSERT_TRUE(narrow.RedrawArea());
    EXPECT_TRUE(narrow.Drew("+1 more"));
    // Only drawn chips can be clicked: three chips, two rectangles, and the third is counted in
    // "+1 more".
    EXPECT_EQ(narrow.hitRects.size(), 2u);

    // A single chip wider than the area: no pill, "+1 more".
    Attached<FilterChipArea> tiny(60, 30, 1011);
    tiny.chips = {{"resolution = 3840 x 2160", 0, true}};
    ASSERT_TRUE(tiny.RedrawArea());
    EXPECT_TRUE(tiny.Drew("+1 more"));
    EXPECT_TRUE(tiny.hitRects.empty());
}

TEST_F(SearchAreasTest, TabsShowTheirCountsAndSendTheirIndex) {
    Attached<ResultTabsArea> tabs(600, 30, 1012);
    tabs.resultCount = 3;
    tabs.pinCount = 2;
    ASSERT_TRUE(tabs.RedrawArea());
    // No tab was chosen, so Results is the active one and has the accent colour, while Compare is
    // dimmed.
    EXPECT_EQ(tabs.Text("Results")->colour, kSearchAccentPale);
    EXPECT_EQ(tabs.Text("Compare")->colour, tabs.Palette().dimText);
    EXPECT_TRUE(tabs.Drew("3"));
    EXPECT_TRUE(tabs.Drew("2"));
    ASSERT_EQ(tabs.hitRects.size(), 2u);
    const HitRect compare = tabs.hitRects[1];
    tabs.InputEvent(MakeMouseEvent(compare.x1 + 2, 5));
    ASSERT_EQ(tabs.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(tabs.dialog.ReceivedMessages()[0].GetInt32(kAreaActionCode), kActionTab);
    // Tabs count from 0, so Compare sends 1.
    EXPECT_EQ(tabs.dialog.ReceivedMessages()[0].GetInt32(kAreaActionValue), 1);
}

TEST_F(SearchAreasTest, GroupingBarLevelsFlatListAndAddLevel) {
    Attached<GroupingBarArea> bar(700, 30, 1013);
    ASSERT_TRUE(bar.RedrawArea());
    EXPECT_TRUE(bar.Drew("GROUP BY"));
    EXPECT_TRUE(bar.Drew("Flat list"));
    // With no levels the only thing to click is "Add level"; "Flat list" is plain text.
    ASSERT_EQ(bar.hitRects.size(), 1u);
    EXPECT_EQ(bar.hitRects[0].action, kActionAddLevel);

    bar.levelLabels = {"Brand", "Resolution"};
    ASSERT_TRUE(bar.RedrawArea());
    EXPECT_FALSE(bar.Drew("Flat list"));
    // One rectangle per level, in order, then "Add level". A level's value is its position, so
    // "Resolution" has 1.
    ASSERT_EQ(bar.hitRects.size(), 3u);
    EXPECT_EQ(bar.hitRects[0].action, kActionGroupLevel);
    EXPECT_EQ(bar.hitRects[1].value, 1);
    EXPECT_EQ(bar.hitRects[2].action, kActionAddLevel);

    // Narrow: the levels stop px(92) before the edge and "Add level" is left out.
    Attached<GroupingBarArea> narrow(150, 30, 1013);
    narrow.levelLabels = bar.levelLabels;
    ASSERT_TRUE(narrow.RedrawArea());
    EXPECT_FALSE(narrow.Drew("Add level"));
    // "Flat list" depends on there being no levels, not on whether any of them found room.
    EXPECT_FALSE(narrow.Drew("Flat list"));
    for (const HitRect& r : narrow.hitRects) EXPECT_NE(r.action, kActionAddLevel);
}

}  // namespace
}  // namespace cinema
