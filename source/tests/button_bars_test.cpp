// The search window's button bars: layout from the right, the faint disabled button, hover tracking on the
// 70 ms timer, the status text, and the divider.
#include "ui/search/button_bars.h"

#include <gtest/gtest.h>

#include "host/jobs.h"
#include "resources/drawing_kit.h"
#include "search_panel_fixture.h"

namespace cinema {
namespace {

using testing::AttachedArea;

class ButtonBarTest : public testing::SearchPanelTest {
protected:
    void SetUp() override {
        SearchPanelTest::SetUp();
        maxon::SetMainThread();
        maxon::ResetJobsAndTimers();
    }
    void TearDown() override {
        maxon::ResetJobsAndTimers();
        SearchPanelTest::TearDown();
    }
    // One hover period passes.
    static void Tick() {
        maxon::AdvanceClock(kButtonHoverPeriodMs);
        maxon::RunDueTimers();
        maxon::RunMainThreadJobs();
    }
    static std::vector<ButtonItem> MainButtons(bool add_enabled) {
        return {{"Close", kActionClose, false, true}, {"Add to Scene", kActionAddToScene, true, add_enabled}};
    }
};

TEST_F(ButtonBarTest, ButtonsLayOutFromTheRightAndADisabledOneIsInert) {
    AttachedArea<ButtonBarArea> bar(600, 40, 1021);
    bar.buttons = MainButtons(false);
    ASSERT_TRUE(bar.Init());
    ASSERT_TRUE(bar.RedrawArea());
    ASSERT_EQ(bar.buttonRects.size(), 2u);
    const HitRect close = bar.buttonRects[0];
    const HitRect add = bar.buttonRects[1];
    bar.UseFont(FONT_LABEL);
    const Int32 h4 = bar.FontHeight();
    EXPECT_EQ(add.x2, 600);
    EXPECT_EQ(add.x1, 600 - TextWidth(&bar, "Add to Scene") - bar.Px(28));
    EXPECT_EQ(close.x2, add.x1 - bar.Px(8));
    EXPECT_EQ(add.y2 - add.y1, h4 + bar.Px(12));
    EXPECT_EQ(add.y1, (40 - (h4 + bar.Px(12))) / 2);
    // Only the enabled button can be clicked.
    ASSERT_EQ(bar.hitRects.size(), 1u);
    EXPECT_EQ(bar.hitRects[0].action, kActionClose);

    // Disabled although primary: base fill, rule outline, faint caption.
    const SearchPalette& p = bar.Palette();
    EXPECT_EQ(bar.Text("Add to Scene")->colour, p.faintText);
    EXPECT_TRUE(bar.PixelIs((add.x1 + add.x2) / 2, add.y1, p.rule));
    EXPECT_TRUE(bar.PixelIs(add.x1 + 3, (add.y1 + add.y2) / 2, p.base));
    EXPECT_EQ(bar.Text("Close")->colour, p.heading);

    // Pointer on the disabled button: no hover, no redraw; a click sends nothing.
    const Int32 redraws = bar.RedrawRequests();
    SetPointerPosition(add.x1 + 5, add.y1 + 5);
    Tick();
    EXPECT_EQ(bar.hoverIndex, -1);
    EXPECT_EQ(bar.RedrawRequests(), redraws);
    bar.InputEvent(MakeMouseEvent(add.x1 + 5, add.y1 + 5));
    EXPECT_TRUE(bar.dialog.ReceivedMessages().empty());
    bar.InputEvent(MakeMouseEvent(close.x1 + 5, close.y1 + 5));
    ASSERT_EQ(bar.dialog.ReceivedMessages().size(), 1u);
    EXPECT_EQ(bar.Actions()[0], (std::vector<Int32>{kActionClose, 0, 0}));
}

TEST_F(ButtonBarTest, HoverFollowsThePointerWithinOneTick) {
    AttachedArea<ButtonBarArea> bar(600, 40, 1021);
    bar.buttons = MainButtons(true);
    ASSERT_TRUE(bar.Init());
    ASSERT_TRUE(bar.RedrawArea());
    const HitRect close = bar.buttonRects[0];
    const HitRect add = bar.buttonRects[1];
    SetPointerPosition(close.x1 + 4, close.y1 + 4);
    Tick();
    EXPECT_EQ(bar.hoverIndex, 0);
    ASSERT_TRUE(bar.RedrawArea());
    EXPECT_EQ(bar.Text("Close")->colour, bar.Palette().text);
    EXPECT_EQ(bar.Text("Add to Scene")->colour, kSearchAccentPale);

    const Int32 redraws = bar.RedrawRequests();
    SetPointerPosition(add.x1 + 4, add.y1 + 4);
    Tick();
    EXPECT_EQ(bar.hoverIndex, 1);
    EXPECT_EQ(bar.RedrawRequests(), redraws + 1);
    ASSERT_TRUE(bar.RedrawArea());
    // The hovered primary button: its fill mixes the base with the accent, its outline the light accent.
    const Vector mixed = bar.Palette().base * 0.55 + Vector(0.0828, 0.2241, 0.38115);
    EXPECT_TRUE(bar.PixelIs(add.x1 + 3, (add.y1 + add.y2) / 2, mixed));
    EXPECT_TRUE(bar.PixelIs((add.x1 + add.x2) / 2, add.y1, kSearchAccentLight));
    // The same place again changes nothing; an unreadable poll keeps the hover; leaving the area clears it.
    Tick();
    EXPECT_EQ(bar.RedrawRequests(), redraws + 1);
    FailNextInputStates(1);
    SetPointerPosition(700, 5);
    Tick();
    EXPECT_EQ(bar.hoverIndex, 1);
    Tick();
    EXPECT_EQ(bar.hoverIndex, -1);
}

TEST_F(ButtonBarTest, MinimumSizeAndStatusText) {
    AttachedArea<ButtonBarArea> bar(600, 40, 1021);
    bar.buttons = MainButtons(true);
    Int32 w = 0, h = 0;
    ASSERT_TRUE(bar.GetMinSize(w, h));
    bar.UseFont(FONT_LABEL);
    EXPECT_EQ(
        w, bar.Px(8) + TextWidth(&bar, "Close") + bar.Px(36) + TextWidth(&bar, "Add to Scene") + bar.Px(36));
    EXPECT_EQ(h, bar.FontHeight() + bar.Px(20));

    // A status text alone starts at x 0 in red, shortened to the width less px(8).
    AttachedArea<ButtonBarArea> status(120, 30, 1021);
    status.statusText = "No projector catalogue could be read: the search has nothing to show.";
    ASSERT_TRUE(status.RedrawArea());
    ASSERT_EQ(status.DrawnTexts().size(), 1u);
    const DrawnText& t = status.DrawnTexts()[0];
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.colour, kStatusRed);
    EXPECT_LE(TextWidth(&status, t.text.Utf8()), 120 - status.Px(8));
    EXPECT_NE(t.text.Utf8(), status.statusText);

    // With buttons the text stops px(8) short of the leftmost one.
    bar.statusText = "Catalogue missing";
    ASSERT_TRUE(bar.RedrawArea());
    const DrawnText* text =
        bar.Text(ElideText(&bar, "Catalogue missing", bar.buttonRects[0].x1 - bar.Px(16)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->x, 0);

    AttachedArea<DividerArea> divider(300, 1, 1022);
    ASSERT_TRUE(divider.GetMinSize(w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 1);
    ASSERT_TRUE(divider.RedrawArea());
    EXPECT_TRUE(divider.PixelIs(0, 0, divider.Palette().rule));
    EXPECT_TRUE(divider.PixelIs(299, 0, divider.Palette().rule));
}

}  // namespace
}  // namespace cinema
