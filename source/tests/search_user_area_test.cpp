#include "ui/search/search_user_area.h"

#include <gtest/gtest.h>

#include "host/custom_gui.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "wheel_event.h"

namespace cinema {
namespace {

// An area with hit rectangles and a content size a test gives, attached to a dialog that records what the
// area sends.
class Area : public SearchUserArea {
public:
    Area(Int32 w, Int32 h) {
        SetSize(w, h);
        SetDialog(&dialog);
        gadgetId = 1011;
    }
    ~Area() override { SetDialog(nullptr); }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetPen(Vector());
        FillRectangle(0, 0, GetWidth() - 1, GetHeight() - 1);
        if (border_flags) StrokeBorder(border_flags, border_radius, Vector(1, 1, 1));
    }
    bool Lit(Int32 x, Int32 y) const {
        Int32 r, g, b;
        GetBitmap().GetPixel(x, y, r, g, b);
        return r + g + b > 0;
    }
    std::string Row(Int32 y) const {
        std::string s;
        for (Int32 x = 0; x < GetWidth(); ++x) s += Lit(x, y) ? '#' : '.';
        return s;
    }
    CDialog dialog;
    Int32 border_flags = 0;
    Int32 border_radius = 0;
};

class SearchUserAreaTest : public ::testing::Test {
protected:
    void SetUp() override { ResetInputState(); }
    void TearDown() override { ResetInputState(); }
};

TEST(SearchUserAreaText, UpperCaseLabelChangesAsciiLettersOnly) {
    EXPECT_EQ(UpperCaseLabel("Lumens ANSI"), "LUMENS ANSI");
    EXPECT_EQ(UpperCaseLabel("Gewicht \xC3\xA4 kg/m\xC2\xB2"), "GEWICHT \xC3\xA4 KG/M\xC2\xB2");
    EXPECT_EQ(UpperCaseLabel(""), "");
    EXPECT_EQ(UpperCaseLabel("1920 \xC3\x97 1080"), "1920 \xC3\x97 1080");
}

TEST(SearchUserAreaText, ScaledSizes) {
    struct Case {
        Int32 n, d, px;
    };
    for (const Case c : {Case{40, 7, 40}, Case{11, 7, 11}, Case{40, 6, 34}, Case{22, 6, 19}, Case{10, 1, 1},
                         Case{10, 0, 1}, Case{0, 6, 0}}) {
        EXPECT_EQ(ScaledSize(c.n, c.d), c.px) << c.n << " at d " << c.d;
    }
}

TEST_F(SearchUserAreaTest, WheelScrollsOnlyOverflowingContent) {
    Area area(100, 50);
    // Content that fits: the wheel is not handled and nothing is redrawn.
    const Int32 redraws = area.RedrawRequests();
    EXPECT_FALSE(area.InputEvent(testing::MakeWheelEvent(10, 10, 120)));
    EXPECT_EQ(area.RedrawRequests(), redraws);

    area.contentHeight = 200;
    area.lineHeight = 16;
    area.scrollY = 40;
    EXPECT_TRUE(
        area.InputEvent(testing::MakeWheelEvent(10, 10, 120)));  // one notch: 32 pixels towards the start
    EXPECT_EQ(area.scrollY, 8);
    EXPECT_EQ(area.RedrawRequests(), redraws + 1);
    EXPECT_TRUE(area.InputEvent(testing::MakeWheelEvent(10, 10, 120)));
    EXPECT_EQ(area.scrollY, 0);
    EXPECT_TRUE(area.InputEvent(testing::MakeWheelEvent(10, 10, -1200)));  // clamped to three notches
    EXPECT_EQ(area.scrollY, 96);
    EXPECT_TRUE(area.InputEvent(testing::MakeWheelEvent(10, 10, -1200)));
    EXPECT_EQ(area.scrollY, 150);  // the content's end

    // A floating-point value counts in notches.
    BaseContainer wheel = testing::MakeWheelEvent(10, 10, 0);
    wheel.SetFloat(BFM_INPUT_VALUE, 0.5);
    EXPECT_TRUE(area.InputEvent(wheel));
    EXPECT_EQ(area.scrollY, 134);

    // Only the width overflows: the horizontal offset moves.
    Area wide(100, 50);
    wide.contentWidth = 300;
    EXPECT_TRUE(wide.InputEvent(testing::MakeWheelEvent(10, 10, -120)));
    EXPECT_EQ(wide.scrollX, 32);
    EXPECT_EQ(wide.scrollY, 0);
}

TEST_F(SearchUserAreaTest, ClicksReachTheDialogThroughTheLastMatchingRectangle) {
    Area area(200, 40);
    area.hitRects = {{0, 0, 200, 40, 12, -1}, {10, 5, 60, 30, 1, 4}, {40, 5, 90, 30, 1, 7}};
    ASSERT_TRUE(area.InputEvent(MakeMouseEvent(50, 10)));  // inside both chips: the later one
    ASSERT_EQ(area.dialog.ReceivedMessages().size(), 1u);
    const BaseContainer& msg = area.dialog.ReceivedMessages()[0];
    EXPECT_EQ(msg.GetId(), BFM_ACTION);
    EXPECT_EQ(msg.GetInt32(BFM_ACTION_ID), 1011);
    EXPECT_EQ(msg.GetInt32(kAreaActionCode), 1);
    EXPECT_EQ(msg.GetInt32(kAreaActionValue), 7);
    EXPECT_FALSE(msg.GetBool(kAreaActionDouble));
    EXPECT_FALSE(msg.GetBool(kAreaActionRight));

    // A right double click on the first chip sends the same action, marked.
    area.InputEvent(MakeMouseEvent(20, 10, true, 0, BFM_INPUT_MOUSERIGHT));
    ASSERT_EQ(area.dialog.ReceivedMessages().size(), 2u);
    const BaseContainer& right = area.dialog.ReceivedMessages()[1];
    EXPECT_EQ(right.GetInt32(kAreaActionValue), 4);
    EXPECT_TRUE(right.GetBool(kAreaActionDouble));
    EXPECT_TRUE(right.GetBool(kAreaActionRight));

    // x2 and y2 are exclusive; outside every chip the first rectangle answers.
    area.InputEvent(MakeMouseEvent(90, 10));
    EXPECT_EQ(area.dialog.ReceivedMessages().back().GetInt32(kAreaActionCode), 12);

    // No hit: handled, nothing sent. Other buttons and the keyboard are not handled.
    area.hitRects.clear();
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(50, 10)));
    EXPECT_FALSE(area.InputEvent(MakeMouseEvent(50, 10, false, 0, BFM_INPUT_MOUSEMIDDLE)));
    EXPECT_FALSE(area.InputEvent(MakeKeyEvent('A')));
    EXPECT_EQ(area.dialog.ReceivedMessages().size(), 3u);
}

TEST_F(SearchUserAreaTest, ScrollbarPressesJumpBesideTheThumbAndDrag) {
    Area area(100, 100);
    area.contentHeight = 400;  // thumb 25 -> 26 pixels, range 74, 300 pixels of scrolling
    area.hitRects = {{0, 0, 100, 100, 3, 1}};
    // On the thumb: it stays, and nothing is sent.
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(95, 10)));
    EXPECT_EQ(area.scrollY, 0);
    EXPECT_TRUE(area.dialog.ReceivedMessages().empty());
    // Beside it: the thumb's centre jumps to the pointer (50 - 13 = 37 of 74: half the content).
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(95, 50)));
    EXPECT_EQ(area.scrollY, 150);
    // A drag of 37 pixels down from there reaches the end; an unreadable poll ends the drag.
    ScriptPointerPath({{95, 70}, {95, 87}, {95, 87, true, true}, {95, 10}});
    EXPECT_TRUE(area.InputEvent(MakeMouseEvent(95, 50)));
    EXPECT_EQ(area.scrollY, 300);
    EXPECT_EQ(PendingPointerSteps(), 1u);

    // The horizontal bar along the bottom 12 pixels.
    Area wide(100, 60);
    wide.contentWidth = 200;
    EXPECT_TRUE(wide.InputEvent(MakeMouseEvent(90, 55)));
    EXPECT_GT(wide.scrollX, 0);
    EXPECT_LE(wide.scrollX, 100);
}

TEST_F(SearchUserAreaTest, BorderWithRoundedCorners) {
    Area area(8, 6);
    area.border_flags = kBorderLeft | kBorderBottom | kBorderRoundBottomLeft;
    area.border_radius = 3;
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.Row(0), "#.......");
    EXPECT_EQ(area.Row(2), "#.......");
    EXPECT_EQ(area.Row(3), "#.......");
    EXPECT_EQ(area.Row(4), "##......");
    EXPECT_EQ(area.Row(5), ".#######");

    Area framed(8, 6);
    framed.border_flags = kBorderLeft | kBorderRight | kBorderRoundTopRight;
    framed.border_radius = 3;
    ASSERT_TRUE(framed.RedrawArea());
    EXPECT_EQ(framed.Row(0), "#.....#.");
    EXPECT_EQ(framed.Row(1), "#.....##");
    EXPECT_EQ(framed.Row(5), "#......#");

    // Too small an area gets no outline.
    Area thin(2, 6);
    thin.border_flags = kBorderLeft | kBorderRight;
    ASSERT_TRUE(thin.RedrawArea());
    EXPECT_EQ(thin.Row(0), "..");
}

TEST(SearchUserAreaPalette, LightHostColourGivesTheLightPalette) {
    Area area(10, 10);
    SetInterfaceColour(kInterfaceColourBackground, 230, 230, 230);
    SetInterfaceColour(kInterfaceColourText, 40, 40, 40);
    area.LoadPalette();
    EXPECT_FALSE(area.Palette().dark);
    EXPECT_NEAR(area.Palette().panel.x, 0.91 * 230 / 255.0, 1e-9);
    ResetInterfaceColours();
}

}  // namespace
}  // namespace cinema
