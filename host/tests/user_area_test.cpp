/*
 * Checks how a user area draws, measures text, ticks and takes the keyboard focus, along with the
 * interface colours, scripted input and clipboard around it. RedrawArea leads to DrawMsg, where
 * the drawing calls take effect; the tests then read pixels from GetBitmap or the list from
 * DrawnTexts. Colours, clock, focus, input state and clipboard belong to the process and not to
 * one area, so tests clear or reset them to keep from influencing one another.
 */
#include "host/user_area.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "host/clipboard.h"
#include "host/input_events.h"
#include "host/interface_colours.h"
#include "host/jobs.h"

namespace cinema {
namespace {

// A red area with white text on a blue box. It notes the rectangle DrawMsg was asked to draw, so a
// test can check what RedrawArea passes.
class Swatch : public GeUserArea {
public:
    // The area is given no size at first, so this minimum decides that its bitmap is 40 by 20.
    bool GetMinSize(Int32& w, Int32& h) override {
        w = 40;
        h = 20;
        return true;
    }
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override {
        region = {x1, y1, x2, y2};
        SetPen(Vector(1.0, 0.0, 0.0));
        // Both corners are inclusive, so the coordinates go on to the fill unchanged, without
        // adding or taking one.
        FillRectangle(x1, y1, x2, y2);
        SetTextColours(Vector(1.0, 1.0, 1.0), Vector(0.0, 0.0, 1.0));
        DrawText("Hi", 2, 2);
    }
    std::array<Int32, 4> region{};
};

TEST(GeUserArea, DrawsIntoItsBitmap) {
    Swatch area;
    ASSERT_TRUE(area.RedrawArea());
    // The last column and row are passed, not the size: 39 and 19 for 40 by 20. The extra
    // parentheses keep the macro from splitting its arguments at the commas.
    EXPECT_EQ(area.region, (std::array<Int32, 4>{0, 0, 39, 19}));
    const BaseBitmap& bmp = area.GetBitmap();
    ASSERT_EQ(bmp.GetBw(), 40);
    ASSERT_EQ(bmp.GetBh(), 20);
    Int32 r, g, b;
    // The far corner is the pixel that would stay unpainted if the rectangle left out its end.
    bmp.GetPixel(39, 19, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 0);
    // The text sits on a box of its background colour, as wide as the text.
    bmp.GetPixel(2, 2, r, g, b);
    EXPECT_EQ(b, 255);
    // The box begins at x 2 and is as wide as the text, so 2 plus the width is the first column
    // beyond it, where the red shows again.
    bmp.GetPixel(2 + area.MeasureTextWidth("Hi"), 2, r, g, b);
    EXPECT_EQ(r, 255);
    // Drawing calls outside DrawMsg change nothing.
    area.SetPen(Vector(0.0, 1.0, 0.0));
    area.FillRectangle(0, 0, 39, 19);
    bmp.GetPixel(39, 19, r, g, b);
    EXPECT_EQ(g, 0);
    // A width of zero is refused. The valid size that follows shows in the bitmap after the next
    // redraw.
    EXPECT_FALSE(area.SetSize(0, 5));
    ASSERT_TRUE(area.SetSize(8, 4));
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.GetBitmap().GetBw(), 8);
}

TEST(InterfaceColours, ThemeCanChange) {
    Int32 r, g, b;
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourBackground, r, g, b));
    SetInterfaceColour(kInterfaceColourBackground, 1, 2, 3);
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourBackground, r, g, b));
    EXPECT_EQ(r + g + b, 6);
    // A removed colour makes the lookup fail instead of falling back to the default theme;
    // ResetInterfaceColours brings the default back.
    RemoveInterfaceColour(kInterfaceColourBackground);
    EXPECT_FALSE(GetInterfaceColour(kInterfaceColourBackground, r, g, b));
    ResetInterfaceColours();
    EXPECT_TRUE(GetInterfaceColour(kInterfaceColourBackground, r, g, b));
}

TEST(InterfaceColours, DefaultThemeHasTheFieldColours) {
    ResetInterfaceColours();
    for (const Int32 id : {kInterfaceColourFieldBackground, kInterfaceColourSelection,
                           kInterfaceColourEditText, kInterfaceColourSelectedText}) {
        // Starts below the range of a colour, so the check for at least 0 shows that the lookup
        // has written a value.
        Int32 r = -1, g = -1, b = -1;
        EXPECT_TRUE(GetInterfaceColour(id, r, g, b)) << id;
        EXPECT_GE(r, 0);
    }
    Int32 r, g, b;
    // This constant can be given where a text background is expected, but it is no entry of the
    // theme and has no colour to look up.
    EXPECT_FALSE(GetInterfaceColour(kColourTransparent, r, g, b));
}

// An area whose drawing a test gives.
class Canvas : public GeUserArea {
public:
    // Needs its size set here, as it does not override GetMinSize.
    Canvas() { SetSize(60, 30); }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        if (draw) draw(*this);
    }
    void Timer(const BaseContainer&) override { ++ticks; }
    std::function<void(Canvas&)> draw;
    int ticks = 0;
};

TEST(GeUserArea, FontsHaveDistinctSizes) {
    Canvas area;
    // Measured before a font is chosen, so this is the height an area starts with.
    const Int32 default_height = area.FontHeight();
    std::vector<Int32> heights, widths;
    // Listed from the smallest to the largest, because the loop below requires height and width to
    // rise strictly from each font to the next.
    for (const Int32 font : {FONT_CAPTION, FONT_LABEL, FONT_STANDARD, FONT_STRONG}) {
        area.DrawSetFont(font);
        heights.push_back(area.FontHeight());
        widths.push_back(area.MeasureTextWidth("Throw Ratio"));
    }
    for (std::size_t i = 1; i < heights.size(); ++i) {
        EXPECT_LT(heights[i - 1], heights[i]);
        EXPECT_LT(widths[i - 1], widths[i]);
    }
    // An unknown font id is accepted and measures at the default height, as FONT_DEFAULT does
    // below.
    area.DrawSetFont(12345);
    EXPECT_EQ(area.FontHeight(), default_height);
    area.DrawSetFont(FONT_DEFAULT);
    EXPECT_EQ(area.FontHeight(), default_height);
}

// Fonts 2 and 5 are the bold faces at the sizes of fonts 1 and 0: the same text is wider and carries more
// ink (coverage summed over the area) than in the regular font of its size, on lines as high.
TEST(GeUserArea, BoldFontsDrawWiderAndDarkerThanTheRegularOnesOfTheirSize) {
    const char* const text = "Projector Manager 0123";
    struct Drawn {
        Int32 width = 0;
        Int32 height = 0;
        Int64 ink = 0;
    };
    // Draws the text black on white in a fresh area and returns its measured size and its ink. The
    // area is made large enough for the text, as anything cut off would be missing from the ink.
    const auto draw = [text](Int32 font) {
        Canvas area;
        EXPECT_TRUE(area.SetSize(260, 24));
        area.draw = [&](Canvas& a) {
            a.SetPen(Vector(1.0, 1.0, 1.0));
            a.FillRectangle(0, 0, 259, 23);
            a.DrawSetFont(font);
            a.SetTextColours(Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 1.0));
            a.DrawText(text, 2, 2);
        };
        EXPECT_TRUE(area.RedrawArea());
        Drawn drawn;
        // The font is chosen again for measuring, so the result does not depend on a choice made
        // during the drawing lasting beyond it.
        area.DrawSetFont(font);
        drawn.width = area.MeasureTextWidth(text);
        drawn.height = area.FontHeight();
        const BaseBitmap& bitmap = area.GetBitmap();
        for (Int32 y = 0; y < bitmap.GetBh(); ++y) {
            for (Int32 x = 0; x < bitmap.GetBw(); ++x) {
                Int32 r = 0, g = 0, b = 0;
                bitmap.GetPixel(x, y, r, g, b);
                // White adds 0, black 255 and a half-covered pixel about half of that. One channel
                // is enough because the drawing is grey throughout.
                drawn.ink += 255 - g;
            }
        }
        return drawn;
    };
    for (const auto& [regular, bold] :
         {std::pair{FONT_STANDARD, FONT_BOLD}, std::pair{FONT_DEFAULT, FONT_STRONG}}) {
        SCOPED_TRACE(bold);
        const Drawn plain = draw(regular), heavy = draw(bold);
        EXPECT_GT(plain.ink, 0);
        EXPECT_GT(heavy.width, plain.width);
        // More than a quarter extra is required: 1000 of plain ink needs over 1250. The product is
        // formed before the division, so no more than a fraction is lost to whole numbers.
        EXPECT_GT(heavy.ink, plain.ink * 5 / 4);
        EXPECT_EQ(heavy.height, plain.height);
    }
}

TEST(GeUserArea, TransparentTextBackgroundAndOffScreenDrawing) {
    Canvas area;
    area.draw = [](Canvas& a) {
        // Off-screen drawing is requested inside the drawing and holds for that redraw; the later
        // redraw that does not ask for it reports it as off.
        a.OffScreenOn();
        a.SetPen(Vector(0.0, 1.0, 0.0));
        a.FillRectangle(0, 0, 59, 29);
        // The background is given here as a colour id instead of a Vector. The transparent id
        // draws no box, while the id used for the second text stands for a theme colour.
        a.SetTextColours(Vector(1.0, 1.0, 1.0), kColourTransparent);
        a.DrawText("M", 2, 2);
        a.SetTextColours(Vector(1.0, 1.0, 1.0), kInterfaceColourFieldBackground);
        a.DrawText("M", 30, 2);
    };
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_TRUE(area.IsOffScreenOn());
    ASSERT_EQ(area.DrawnTexts().size(), 2u);
    EXPECT_TRUE(area.DrawnTexts()[0].transparent);
    EXPECT_FALSE(area.DrawnTexts()[1].transparent);
    EXPECT_EQ(area.DrawnTexts()[1].x, 30);
    EXPECT_EQ(area.DrawnTexts()[1].font, FONT_DEFAULT);
    Int32 r, g, b;
    area.GetBitmap().GetPixel(2, 2, r, g, b);  // the corner of the glyph box: background left as it was
    EXPECT_EQ(g, 255);
    EXPECT_EQ(r, 0);
    area.GetBitmap().GetPixel(30, 2, r, g, b);
    // The box has the field background of the default theme, so this relies on tests that alter
    // the theme having reset it.
    EXPECT_EQ((std::array<Int32, 3>{r, g, b}), (std::array<Int32, 3>{28, 28, 30}));
    // With no drawing set, DrawMsg does nothing. The next redraw must still empty the list of
    // texts and not keep those of the last one.
    area.draw = nullptr;
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_FALSE(area.IsOffScreenOn());
    EXPECT_TRUE(area.DrawnTexts().empty());
}

TEST(GeUserArea, TimerTicksWithTheHostClock) {
    maxon::ResetJobsAndTimers();
    // The order matters: the clock moves, the timers now due queue their calls, and the
    // main-thread jobs then run them. Timer is not reached before the last step.
    const auto tick = [](Int32 ms) {
        maxon::AdvanceClock(ms);
        maxon::RunDueTimers();
        maxon::RunMainThreadJobs();
    };
    {
        Canvas area;
        area.SetTimer(60);
        // 59 ms are not enough and one more completes the 60, so the tick comes exactly at the
        // interval.
        tick(59);
        EXPECT_EQ(area.ticks, 0);
        tick(1);
        EXPECT_EQ(area.ticks, 1);
        for (int i = 0; i < 7; ++i) tick(60);
        EXPECT_EQ(area.ticks, 8);
        // An interval of 0 stops the timer, so the count stays at 8 through another full period.
        area.SetTimer(0);
        tick(60);
        EXPECT_EQ(area.ticks, 8);
        area.SetTimer(60);
        // Done by hand instead of with tick, to leave the queued call waiting while the end of the
        // block destroys the area.
        maxon::AdvanceClock(60);
        maxon::RunDueTimers();  // queued, and the area goes before it runs
    }
    // The waiting call must find its area gone and leave it alone. No pending timers afterwards
    // shows that the area took its timer with it.
    maxon::RunMainThreadJobs();
    EXPECT_EQ(maxon::PendingTimers(), 0u);
    maxon::ResetJobsAndTimers();
}

TEST(GeUserArea, KeyboardFocusMovesAndIsDroppedWithTheArea) {
    Canvas a;
    {
        Canvas b;
        GeUserArea::SetKeyboardFocus(&a);
        EXPECT_TRUE(a.HasFocus());
        // One area at most has the focus, so giving it to b takes it from a.
        GeUserArea::SetKeyboardFocus(&b);
        EXPECT_FALSE(a.HasFocus());
        EXPECT_EQ(GeUserArea::KeyboardFocus(), &b);
    }
    // When b is destroyed the focus becomes null and does not return to a. A pointer left behind
    // would dangle.
    EXPECT_EQ(GeUserArea::KeyboardFocus(), nullptr);
}

TEST(InputState, ScriptedPathEndsReleased) {
    ResetInputState();
    Canvas area;
    area.SetScreenPosition(5, 100);
    Int32 x = 25, y = 130;
    // Subtracts the area's position from the point, in place: 25 - 5 is 20 and 130 - 100 is 30.
    area.Global2Local(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);

    // A resting position that must not show up below: while a script is present, its steps are
    // what the queries answer.
    SetPointerPosition(7, 8);
    ScriptPointerPath({{10, 110, true}, {12, 110, true}, {12, 111, false}});
    BaseContainer state;
    std::vector<std::array<Int32, 3>> seen;
    while (area.GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) {
        seen.push_back(
            {state.GetInt32(BFM_INPUT_X), state.GetInt32(BFM_INPUT_Y), state.GetInt32(BFM_INPUT_VALUE)});
        // The loop needs this break. A used-up path still answers, with the button released, so
        // the condition alone would not end it.
        if (!state.GetInt32(BFM_INPUT_VALUE)) break;
    }
    EXPECT_EQ(seen, (std::vector<std::array<Int32, 3>>{{10, 110, 1}, {12, 110, 1}, {12, 111, 0}}));
    // Once used up, the pointer rests where it was with the button released.
    ScriptPointerPath({{40, 41, true}});
    // The first query takes the only step, with the button down. The second finds the path used up
    // and answers released at the same place.
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_EQ(state.GetInt32(BFM_INPUT_VALUE), 0);
    EXPECT_EQ(state.GetInt32(BFM_INPUT_X), 40);
    EXPECT_FALSE(GetInputState(BFM_INPUT_KEYBOARD, 0, state));
    // Exactly one query is refused, and the next one answers again.
    FailNextInputStates(1);
    EXPECT_FALSE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    // The fourth value makes a step unreadable. The failed query still uses that step up, so the
    // one after it reads (3, 4).
    ScriptPointerPath({{1, 2, true, true}, {3, 4, true}});
    EXPECT_FALSE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_EQ(state.GetInt32(BFM_INPUT_X), 3);
    ResetInputState();
}

TEST(InputState, QueriesAreRecordedAnsweredOrNot) {
    ResetInputState();
    BaseContainer state;
    ScriptPointerPath({{1, 1, true}, {2, 2, true, true}});
    EXPECT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_FALSE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    FailNextInputStates(1);
    EXPECT_FALSE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSERIGHT, state));
    EXPECT_FALSE(GetInputState(BFM_INPUT_KEYBOARD, 7, state));
    // Queries are listed oldest first and refused ones are kept, whether the step was unreadable,
    // a failure was ordered or the channel is not served.
    const std::vector<InputQuery> queries = InputStateQueries();
    ASSERT_EQ(queries.size(), 4u);
    EXPECT_EQ(queries[0].channel, BFM_INPUT_MOUSELEFT);
    EXPECT_TRUE(queries[0].answered);
    EXPECT_FALSE(queries[1].answered);
    EXPECT_EQ(queries[2].channel, BFM_INPUT_MOUSERIGHT);
    EXPECT_FALSE(queries[2].answered);
    EXPECT_EQ(queries[3].device, BFM_INPUT_KEYBOARD);
    // The log keeps the latest queries only.
    for (std::size_t i = 0; i < kInputQueryLogSize + 10; ++i) GetInputState(BFM_INPUT_MOUSE, 5, state);
    // Ten queries more than the log holds push out the four from before, so even the oldest one
    // left asks for channel 5.
    EXPECT_EQ(InputStateQueries().size(), kInputQueryLogSize);
    EXPECT_EQ(InputStateQueries().front().channel, 5);
    ResetInputState();
    EXPECT_TRUE(InputStateQueries().empty());
}

TEST(InputState, EventsAndTheCursorRequest) {
    // The third argument marks a double click, not a pressed button. The channel is the left
    // button without being given.
    const BaseContainer press = MakeMouseEvent(3, 4, true, QUALIFIER_SHIFT);
    EXPECT_EQ(press.GetId(), BFM_INPUT);
    EXPECT_EQ(press.GetInt32(BFM_INPUT_DEVICE), BFM_INPUT_MOUSE);
    EXPECT_EQ(press.GetInt32(BFM_INPUT_CHANNEL), BFM_INPUT_MOUSELEFT);
    EXPECT_TRUE(press.GetBool(BFM_INPUT_DOUBLECLICK));
    // Compared with the plain number, which pins down the value of QUALIFIER_SHIFT that plugins
    // see.
    EXPECT_EQ(press.GetInt32(BFM_INPUT_QUALIFIER), 1);
    // The key code travels as the channel and the typed text separately, so a key can be told
    // apart from the character it produces.
    const BaseContainer key = MakeKeyEvent(61709, QUALIFIER_CTRL, "x");
    EXPECT_EQ(key.GetInt32(BFM_INPUT_DEVICE), BFM_INPUT_KEYBOARD);
    EXPECT_EQ(key.GetInt32(BFM_INPUT_CHANNEL), 61709);
    EXPECT_EQ(key.GetString(BFM_INPUT_ASC).Utf8(), "x");
    const BaseContainer cursor = MakeCursorRequest(11, 12);
    // The message id and the entries 3 and 4 for the position are written as numbers on purpose
    // here: a change to the host's constants would show.
    EXPECT_EQ(cursor.GetId(), 1667853926);
    EXPECT_EQ(cursor.GetInt32(3), 11);
    EXPECT_EQ(cursor.GetInt32(4), 12);
    Canvas area;
    BaseContainer result;
    EXPECT_EQ(area.Message(cursor, result), 0);  // the default handling takes nothing
}

TEST(Clipboard, HoldsOneText) {
    // The clipboard is shared, so text left by another test has to go before the empty case can be
    // tested.
    ClearClipboard();
    String text("kept");
    // With nothing to fetch the call fails and leaves the output as it was, so a caller keeps its
    // earlier text.
    EXPECT_FALSE(GetStringFromClipboard(text));
    EXPECT_EQ(text.Utf8(), "kept");
    ASSERT_TRUE(CopyStringToClipboard(String("1.25")));
    ASSERT_TRUE(GetStringFromClipboard(text));
    EXPECT_EQ(text.Utf8(), "1.25");
    ClearClipboard();
}

}  // namespace
}  // namespace cinema
