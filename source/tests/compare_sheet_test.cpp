// The compare page: the bar's pill, and the sheet of two pinned sample models with their best values, the
// throw coverage bars and the unpin crosses; the empty sheet and many pins that scroll sideways.
#include "ui/search/compare_sheet.h"

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "database_access.h"
#include "resources/drawing_kit.h"
#include "search_panel_fixture.h"
#include "ui/search/lens_list.h"

namespace cinema {
namespace {

using testing::AttachedArea;
using testing::kOrvel8;
constexpr std::int32_t kLysa7 = 8;

class CompareSheetTest : public testing::SampleCatalogueTest {
protected:
    void SetUp() override {
        SampleCatalogueTest::SetUp();
        ResetInterfaceColours();
        ResetInputState();
        state_.database = AcquireProjectorDatabase();
        ASSERT_NE(state_.database, nullptr);
    }
    SearchState state_;
};

TEST_F(CompareSheetTest, TwoPinsSideBySide) {
    state_.pinnedModels = {kOrvel8, kLysa7};
    state_.selectedModelId = kLysa7;
    const ComparisonData data = BuildComparisonData(state_);
    AttachedArea<CompareSheetArea> sheet(900, 1400, 1020);
    sheet.SetData(data.pins, data.rows);
    ASSERT_TRUE(sheet.RedrawArea());
    const Int32 lw = sheet.Px(132);
    const Int32 c = (900 - lw) / 2;
    EXPECT_EQ(sheet.contentWidth, lw + 2 * c);

    // "BEST" twice per marked row: Orvel 8's lumens (first column), Lysa 7's weight (second column).
    const std::vector<DrawnText> best = sheet.Texts("BEST");
    ASSERT_FALSE(best.empty());
    for (const DrawnText& t : best) EXPECT_EQ(t.colour, kBestGreen);
    const DrawnText* lumens = nullptr;
    for (const DrawnText& t : sheet.DrawnTexts()) {
        if (t.text.Utf8() == "8 000" && t.font == FONT_STRONG) lumens = &t;
    }
    ASSERT_NE(lumens, nullptr);
    EXPECT_EQ(lumens->x, lw + sheet.Px(14));
    const bool lumens_best = std::any_of(best.begin(), best.end(), [&](const DrawnText& t) {
        return t.x < lw + c && std::abs(t.y - lumens->y) < 6;
    });
    EXPECT_TRUE(lumens_best);
    const DrawnText* weight = sheet.Text("9.4");
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->x, lw + c + sheet.Px(14));
    EXPECT_TRUE(std::any_of(best.begin(), best.end(), [&](const DrawnText& t) {
        return t.x > lw + c && std::abs(t.y - weight->y) < 6;
    }));
    EXPECT_EQ(sheet.Text("kg")->colour, sheet.Palette().dimText);

    // Labels upper-cased in the label column; the coverage row last with its detail and captions.
    EXPECT_TRUE(sheet.Drew("THROW COVERAGE"));
    EXPECT_EQ(sheet.Texts("0.380 \xE2\x80\x93 5.000").size(), 3u);
    EXPECT_TRUE(sheet.Drew("MODEL"));
    EXPECT_TRUE(sheet.Drew("ALDRION"));
    EXPECT_TRUE(sheet.Drew("CORVESSA"));
    // The selected model's header in `selection`, the other in `deep`.
    EXPECT_TRUE(sheet.PixelIs(lw + c + 3, 3, sheet.Palette().selection));
    EXPECT_TRUE(sheet.PixelIs(lw + 3, 3, sheet.Palette().deep));

    // The cross of the first column unpins Orvel 8; a right click there is sent marked as such.
    const Int32 hh = sheet.FontHeight() + 17;
    const Int32 cross_x = lw + c - sheet.Px(28) + 2;
    sheet.InputEvent(MakeMouseEvent(cross_x, hh / 2));
    ASSERT_EQ(sheet.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(sheet.Actions()[0], (std::vector<Int32>{kActionUnpin, kOrvel8, 0}));
    sheet.InputEvent(MakeMouseEvent(cross_x - 4, hh / 2));
    EXPECT_EQ(sheet.dialog.ReceivedMessages().size(), 1u);
}

TEST_F(CompareSheetTest, EmptyAndCrowdedSheets) {
    AttachedArea<CompareSheetArea> sheet(700, 400, 1020);
    sheet.scrollX = 40;
    sheet.scrollY = 40;
    ASSERT_TRUE(sheet.RedrawArea());
    EXPECT_TRUE(sheet.Drew("Nothing pinned."));
    EXPECT_TRUE(sheet.Drew("Click the dot at the left of a row in the Results tab."));
    EXPECT_EQ(sheet.DrawnTexts().size(), 2u);
    EXPECT_EQ(sheet.scrollX, 0);
    EXPECT_EQ(sheet.scrollY, 0);

    // Eight pins: columns of px(168), scrolling sideways under the fixed label column.
    for (const common_ketra::ProjectorRecord& model : state_.database->Projectors()) {
        if (state_.pinnedModels.size() < 8) state_.pinnedModels.push_back(model.IdProjector);
    }
    const ComparisonData data = BuildComparisonData(state_);
    ASSERT_EQ(data.pins.size(), 8u);
    sheet.SetData(data.pins, data.rows);
    ASSERT_TRUE(sheet.RedrawArea());
    ASSERT_TRUE(sheet.RedrawArea());  // the second drawing knows the content height
    const Int32 c = sheet.Px(168);
    EXPECT_EQ(sheet.contentWidth, sheet.Px(132) + 8 * c);
    EXPECT_GT(sheet.contentHeight, 400);
    // The horizontal thumb at the bottom, the wheel scrolls vertically first.
    EXPECT_TRUE(sheet.PixelIs(10, 400 - 9 + 2, sheet.Palette().faintText));
    const Int32 columns_before = static_cast<Int32>(sheet.hitRects.size());
    sheet.scrollX = 100000;
    ASSERT_TRUE(sheet.RedrawArea());
    EXPECT_EQ(sheet.scrollX, sheet.contentWidth - 700);
    EXPECT_LE(static_cast<Int32>(sheet.hitRects.size()), columns_before + 1);
    EXPECT_EQ(sheet.hitRects.back().value, data.pins.back().modelId);

    // A row with fewer cells than pins leaves the rest blank; SetData with the sheet's own rows is safe.
    std::vector<CompareRow> rows = {{"Short", "", {CompareCell{"1", "", "", false, false}}, false}};
    sheet.SetData(sheet.pins, rows);
    sheet.SetData(sheet.pins, sheet.rows);
    ASSERT_TRUE(sheet.RedrawArea());
    EXPECT_EQ(sheet.rows.size(), 1u);
}

// A value wider than its column goes over more lines, its unit after the last, and its row grows with
// it; nothing is cut short and every text lies in its cell.
TEST_F(CompareSheetTest, AValueWiderThanItsColumnGoesOverMoreLines) {
    state_.pinnedModels = {kOrvel8, kLysa7};
    const ComparisonData data = BuildComparisonData(state_);
    AttachedArea<CompareSheetArea> sheet(700, 400, 1020);
    const std::string wide =
        "1920 \xC3\x97 1200 native, 3840 \xC3\x97 2400 shifted, 7680 \xC3\x97 4800 input";
    const auto cell = [](const std::string& text, const std::string& unit) {
        CompareCell c;
        c.text = text;
        c.unit = unit;
        return c;
    };
    std::vector<CompareRow> rows = {{"Resolution", "", {cell(wide, "px"), cell("1920", "px")}, false},
                                    {"Weight", "", {cell("9.4", "kg"), cell("12.0", "kg")}, false}};
    sheet.SetData(data.pins, rows);
    ASSERT_TRUE(sheet.RedrawArea());
    std::string whole;
    Int32 first_top = -1, lines = 0;
    for (const DrawnText& t : sheet.DrawnTexts()) {
        const std::string s = t.text.Utf8();
        EXPECT_TRUE(s.size() < 3 || s.compare(s.size() - 3, 3, "...") != 0) << s;
        EXPECT_GE(t.x, t.box_x) << s;
        EXPECT_LE(t.x + t.width, t.box_x + t.box_width) << s;
        EXPECT_LE(t.y + t.height, t.box_y + t.box_height) << s;
        if (t.font == FONT_STRONG && t.x < sheet.Px(132) + sheet.Px(168) && t.y > sheet.Px(20) &&
            s.find_first_of("0123456789") != std::string::npos && s != "9.4") {
            whole += (whole.empty() ? "" : " ") + s;
            if (first_top < 0) first_top = t.box_y;
            ++lines;
        }
    }
    EXPECT_EQ(whole, wide);
    EXPECT_GT(lines, 1);
    const DrawnText* weight = sheet.Text("WEIGHT");
    ASSERT_NE(weight, nullptr);
    sheet.UseFont(FONT_STRONG);
    EXPECT_EQ(weight->box_y - first_top, weight->box_height + (lines - 1) * sheet.FontHeight());
}

TEST_F(CompareSheetTest, DifferencesPillSendsItsAction) {
    AttachedArea<CompareBarArea> bar(500, 30, 1019);
    ASSERT_TRUE(bar.RedrawArea());
    EXPECT_EQ(bar.Text("Differences only")->colour, bar.Palette().dimText);
    ASSERT_EQ(bar.hitRects.size(), 1u);
    const HitRect pill = bar.hitRects[0];
    bar.UseFont(FONT_LABEL);
    EXPECT_EQ(pill.x2 - pill.x1, TextWidth(&bar, "Differences only") + 18);
    bar.InputEvent(MakeMouseEvent(pill.x1 + 2, (pill.y1 + pill.y2) / 2));
    EXPECT_EQ(bar.Actions(), (std::vector<std::vector<Int32>>{{kActionDifferencesOnly, 0, 0}}));
    bar.differencesOnly = true;
    ASSERT_TRUE(bar.RedrawArea());
    EXPECT_EQ(bar.Text("Differences only")->colour, kSearchAccentPale);
    EXPECT_TRUE(bar.Drew("COMPARE"));
}

}  // namespace
}  // namespace cinema
