// The lens list of the detail panel: Orvel 8 of the sample catalogue with and without the loss column, the
// empty list, and the range bar shared with the comparison sheet.
#include "ui/search/lens_list.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "database_access.h"
#include "preferences.h"
#include "resources/drawing_kit.h"
#include "search_panel_fixture.h"
#include "ui/search/spec_sheet.h"

namespace cinema {
namespace {

using testing::AttachedArea;
using testing::kOrvel8;

const std::string kDash = " \xE2\x80\x93 ";

class LensListTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        ResetInterfaceColours();
        state_.database = AcquireProjectorDatabase();
        ASSERT_NE(state_.database, nullptr);
    }
    // Orvel 8 selected, its default lens settled, the list given what the datasheet rebuild made.
    void ShowOrvel8(LensListArea& area) {
        state_.selectedModelId = kOrvel8;
        BuildLensRows(state_, kOrvel8);
        ShowList(area);
    }
    // What the last datasheet rebuild made for the list.
    void ShowList(LensListArea& area) {
        RefreshSpecSheet(state_);
        area.rows = state_.lensList.rows;
        area.scaleMin = state_.lensList.scaleMin;
        area.scaleMax = state_.lensList.scaleMax;
        area.rangeText = state_.lensList.rangeText;
    }
    SearchState state_;
};

// The texts drawn on the line of a row (its text line lies inside the row).
std::vector<std::string> TextsInRow(const LensListArea& area, Int32 top, Int32 height) {
    std::vector<std::string> texts;
    for (const DrawnText& t : area.DrawnTexts()) {
        if (t.y >= top && t.y < top + height) texts.push_back(t.text.Utf8());
    }
    return texts;
}

TEST_F(LensListTest, Orvel8WithTheLossColumn) {
    ScopedLensLossOverride loss(true);
    AttachedArea<LensListArea> area(520, 400, 1018);
    ShowOrvel8(area);
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_TRUE(area.Drew("LENSES"));
    EXPECT_TRUE(area.Drew("6"));
    EXPECT_TRUE(area.Drew("0.380" + kDash + "5.000"));
    EXPECT_TRUE(area.Drew("0.380"));
    EXPECT_TRUE(area.Drew("5.000"));
    EXPECT_TRUE(area.Drew("LUMINOSITY LOSS"));
    EXPECT_TRUE(area.Drew("THROW RATIO"));
    EXPECT_TRUE(area.Drew("Double click a lens to add the projector with it."));

    // Display order 104, 105, 103, 106, 102, 101 under the two header bands.
    area.UseFont(FONT_LABEL);
    const Int32 h4 = area.FontHeight();
    const Int32 r = h4 + 13;
    auto row_top = [&](Int32 i) { return 2 * r + i * r; };
    ASSERT_EQ(area.rows[0].lensId, 104);
    ASSERT_TRUE(area.rows[0].isSelected);
    const std::vector<std::string> first = TextsInRow(area, row_top(0), r);
    EXPECT_NE(std::find(first.begin(), first.end(), "0.0 %"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "3.0 %"), first.end());
    // The selected row: highlighted, with the accent marker, its name bold; the default lens's dot.
    EXPECT_TRUE(area.PixelIs(0, row_top(0) + 2, kSearchAccent));
    EXPECT_TRUE(area.PixelIs(4, row_top(0) + 2, area.Palette().selection));
    EXPECT_EQ(area.Text("Standard zoom 1.2-2.0")->font, FONT_STRONG);
    EXPECT_TRUE(area.PixelIs(area.barX - 8, row_top(0) + r / 2, kSearchAccentDark));
    // The selected lens's segment is pale, the others' the plain fill; odd rows are striped.
    EXPECT_TRUE(area.PixelIs(area.barX + area.barWidth / 4, row_top(0) + r / 2, kSearchAccentPale));
    EXPECT_TRUE(area.PixelIs(4, row_top(1) + 2, area.Palette().stripe));

    // Lens 102 loses 6 % at both ends: one text centred in the column.
    ASSERT_EQ(area.rows[4].lensId, 102);
    const std::vector<std::string> fifth = TextsInRow(area, row_top(4), r);
    EXPECT_EQ(std::count(fifth.begin(), fifth.end(), "6.0 %"), 1);
    Int32 six_x = -1;
    for (const DrawnText& t : area.Texts("6.0 %")) {
        if (t.y >= row_top(4) && t.y < row_top(4) + r) six_x = t.x;
    }
    EXPECT_EQ(six_x, area.lossX + (area.lossWidth - TextWidth(&area, "6.0 %")) / 2);

    // Lens 101 is a single ratio at the scale's lower end: still a two-pixel segment.
    ASSERT_EQ(area.rows[5].lensId, 101);
    const Int32 bar_mid = row_top(5) + r / 2;
    EXPECT_TRUE(area.PixelIs(area.barX + 1, bar_mid, kBarFill));
    EXPECT_TRUE(area.PixelIs(area.barX + 3, bar_mid, kBarTrack));

    // A click on a row selects its lens; a double click asks to add it.
    const HitRect third = area.hitRects[2];
    area.InputEvent(MakeMouseEvent(10, third.y1 + 2, true));
    ASSERT_EQ(area.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(area.Actions()[0], (std::vector<Int32>{kActionLensRow, 103, 0}));
    EXPECT_TRUE(area.dialog.ReceivedMessages()[0].GetBool(kAreaActionDouble));

    // Squeezed to its shortest bar, the scale keeps its lower end only.
    ASSERT_TRUE(area.SetSize(300, 400));
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.barWidth, area.Px(40));
    EXPECT_TRUE(area.Drew("0.380"));
    EXPECT_FALSE(area.Drew("5.000"));
    EXPECT_FALSE(area.Drew("THROW RATIO"));

    Int32 w = 0, h = 0;
    ASSERT_TRUE(area.GetMinSize(w, h));
    EXPECT_EQ(w, area.Px(340) + area.Px(130));
    EXPECT_EQ(h, 200);
}

TEST_F(LensListTest, WithoutTheLossPreferenceTheRangeEndsTheRow) {
    ScopedLensLossOverride loss(false);
    AttachedArea<LensListArea> area(520, 400, 1018);
    ShowOrvel8(area);
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_FALSE(area.Drew("LUMINOSITY LOSS"));
    EXPECT_FALSE(area.Drew("3.0 %"));
    EXPECT_EQ(area.lossWidth, 0);
    EXPECT_EQ(area.rangeRight, 520 - area.Px(14));
    Int32 w = 0, h = 0;
    ASSERT_TRUE(area.GetMinSize(w, h));
    EXPECT_EQ(w, area.Px(340));
    area.preferredWidth = 250;
    ASSERT_TRUE(area.GetMinSize(w, h));
    EXPECT_EQ(w, 250);

    // A long name takes at most two fifths of the width and is shortened, unless its lens is the selected
    // one: that row shows the whole name over as many lines as it needs and grows with them.
    ASSERT_TRUE(area.rows[0].isSelected);
    area.UseFont(FONT_STRONG);
    const Int32 h5 = area.FontHeight();
    area.UseFont(FONT_LABEL);
    const Int32 r = area.FontHeight() + 13;
    const std::string long_name = "High-brightness standard zoom lens with a motorised focus 1.25-2.10";
    area.rows[0].name = long_name;
    area.rows[1].name = std::string(200, 'W');
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.barX, area.Px(14) + 2 * 520 / 5 + area.Px(10));
    std::string whole;
    Int32 lines = 0;
    bool shortened = false;
    for (const DrawnText& t : area.DrawnTexts()) {
        const std::string s = t.text.Utf8();
        if (s.size() > 3 && s.compare(s.size() - 3, 3, "...") == 0) shortened = true;
        if (t.font == FONT_STRONG && t.y >= 2 * r) {
            whole += (whole.empty() ? "" : " ") + s;
            ++lines;
            EXPECT_LE(t.x + t.width, area.barX) << s;
        }
    }
    EXPECT_TRUE(shortened);
    EXPECT_EQ(whole, long_name);
    EXPECT_GT(lines, 1);
    ASSERT_GE(area.hitRects.size(), 2u);
    EXPECT_EQ(area.hitRects[0].y2 - area.hitRects[0].y1, r + (lines - 1) * h5)
        << "the row is as tall as its lines";
    EXPECT_EQ(area.hitRects[1].y1, area.hitRects[0].y2);
}

TEST_F(LensListTest, NoModelShowsAnEmptyList) {
    ScopedLensLossOverride loss(true);
    AttachedArea<LensListArea> area(520, 300, 1018);
    ShowList(area);  // nothing selected
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_TRUE(area.Drew("No compatible lens recorded."));
    EXPECT_FALSE(area.Drew("Double click a lens to add the projector with it."));
    EXPECT_TRUE(area.Drew("0"));
    EXPECT_TRUE(area.Drew("-"));
    EXPECT_TRUE(area.Drew("0.000"));
    EXPECT_TRUE(area.Drew("1.000"));
    EXPECT_TRUE(area.Drew("MODEL"));
    EXPECT_TRUE(area.Drew("RANGE"));
    EXPECT_TRUE(area.hitRects.empty());
}

// A white area with one bar 100 pixels wide at x 10.
class BarArea : public GeUserArea {
public:
    BarArea(double scaleMin, double scaleMax, double low, double high)
        : scaleMin_(scaleMin), scaleMax_(scaleMax), low_(low), high_(high) {
        SetSize(130, 20);
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        OffScreenOn();
        SetPen(Vector(1, 1, 1));
        FillRectangle(0, 0, 129, 19);
        DrawRangeBar(this, 10, 5, 100, 6, scaleMin_, scaleMax_, low_, high_, kBarTrack, kBarTrack, kBarFill);
    }

private:
    double scaleMin_, scaleMax_, low_, high_;
};

TEST(RangeBar, SegmentsStayInsideTheTrack) {
    struct Case {
        const char* name;
        double scaleMin, scaleMax, low, high;
        Int32 from, to;  // the segment's pixels, [from, to); from == to for none
    };
    // A bar 100 pixels wide at x 10.
    const std::vector<Case> cases = {
        {"middle", 0.0, 1.0, 0.25, 0.5, 35, 60},
        {"narrow range widened to two pixels", 0.0, 1.0, 0.5, 0.501, 60, 62},
        {"cut at the left end", 1.0, 2.0, 0.5, 1.5, 10, 60},
        {"limited to the track", 0.0, 1.0, 0.5, 9.0, 60, 110},
        {"degenerate scale", 1.0, 1.0, 0.5, 1.0, 0, 0},
        {"upper end not positive", -1.0, 1.0, -0.5, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        BarArea area(c.scaleMin, c.scaleMax, c.low, c.high);
        ASSERT_TRUE(area.RedrawArea());
        for (Int32 x = 11; x < 109; ++x) {
            Int32 r = 0, g = 0, b = 0;
            area.GetBitmap().GetPixel(x, 8, r, g, b);
            const bool segment = std::abs(b - kBarFill.z * 255.0) <= 2.0;
            EXPECT_EQ(segment, x >= c.from && x < c.to) << c.name << " x " << x;
        }
    }
    EXPECT_EQ(FormatLossPercent(12.0), "12.0 %");
    EXPECT_EQ(FormatLossPercent(0.04), "0.0 %");
}

}  // namespace
}  // namespace cinema
