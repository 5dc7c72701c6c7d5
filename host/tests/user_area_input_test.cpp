// The user area's drag loop over scripted pointer paths, the wheel event and the clipping region.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/input_events.h"
#include "host/user_area.h"

namespace cinema {
namespace {

// A 40 by 30 area that paints itself black and then lets the test draw. Any lit pixel therefore
// comes from the test's own drawing.
class Area : public GeUserArea {
public:
    Area() { SetSize(40, 30); }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetPen(Vector());
        // The second corner is part of the rectangle, so (39, 29) covers all 40 by 30 pixels. This
        // must come before draw, which may set a region that would clip the black as well.
        FillRectangle(0, 0, 39, 29);
        if (draw) draw(*this);
    }
    // One channel above zero is enough, so faintly covered pixels at the edge of a glyph or curve
    // count as lit too.
    bool Lit(Int32 x, Int32 y) const {
        Int32 r, g, b;
        GetBitmap().GetPixel(x, y, r, g, b);
        return r + g + b > 0;
    }
    std::function<void(Area&)> draw;
};

// What one MouseDrag call should return, with the movement since the previous call and not since
// the start of the drag.
struct DragStep {
    MOUSEDRAGRESULT result;
    Float dx;
    Float dy;
};

struct DragCase {
    std::string name;
    // Positions are in window coordinates. The flags after them are: button held, which is true
    // when left out, poll unreadable, and escape held.
    std::vector<PointerStep> path;
    int failed_polls;  // polls refused from the start
    // May list calls beyond the end of the drag, to show that further calls keep answering
    // FINISHED without movement.
    std::vector<DragStep> steps;
    MOUSEDRAGRESULT end;
};

TEST(UserAreaDrag, WalksTheScriptedPathUntilItEnds) {
    using R = MOUSEDRAGRESULT;
    // The area sits at (100, 50) of its window; the drag starts at the area's (10, 5), window (110, 55).
    const std::vector<DragCase> cases = {
        {"release",
         {{113, 55}, {113, 59}, {120, 60, false}},
         0,
         {{R::CONTINUE, 3, 0}, {R::CONTINUE, 0, 4}, {R::FINISHED, 0, 0}},
         R::FINISHED},
        {"escape",
         {{112, 56}, {115, 56, true, false, true}, {118, 56}},
         0,
         {{R::CONTINUE, 2, 1}, {R::ESCAPE, 0, 0}, {R::FINISHED, 0, 0}},
         R::ESCAPE},
        {"unreadable poll",
         {{111, 55}, {0, 0, true, true}, {130, 70}},
         0,
         {{R::CONTINUE, 1, 0}, {R::FINISHED, 0, 0}, {R::FINISHED, 0, 0}},
         R::FINISHED},
        {"refused poll", {{111, 55}}, 1, {{R::FINISHED, 0, 0}, {R::FINISHED, 0, 0}}, R::FINISHED},
        {"path used up", {{108, 53}}, 0, {{R::CONTINUE, -2, -2}, {R::FINISHED, 0, 0}}, R::FINISHED},
        {"backwards",
         {{90, 40}, {95, 45, false}},
         0,
         {{R::CONTINUE, -20, -15}, {R::FINISHED, 0, 0}},
         R::FINISHED},
    };
    // In "release" the pointer goes from (110, 55) to (113, 55) and (113, 59), so the steps are 3,
    // 0 and 0, 4. The button is up at (120, 60), and that last movement is not reported: the call
    // gives FINISHED with 0, 0.
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The script, the pending failures and the pointer are global, so a path left partly
        // unread by one case would run on into the next.
        ResetInputState();
        Area area;
        area.SetScreenPosition(100, 50);
        ScriptPointerPath(c.path);
        FailNextInputStates(c.failed_polls);
        area.MouseDragStart(BFM_INPUT_MOUSELEFT, 10, 5, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Values no step produces, so the zeros expected of an ending call prove that the
            // outputs are written then as well.
            Float dx = -99, dy = -99;
            BaseContainer channels;
            EXPECT_EQ(area.MouseDrag(&dx, &dy, &channels), c.steps[i].result) << "step " << i;
            EXPECT_EQ(dx, c.steps[i].dx) << "step " << i;
            EXPECT_EQ(dy, c.steps[i].dy) << "step " << i;
        }
        // In the escape case the last MouseDrag already returned FINISHED, yet the end still
        // reports ESCAPE: the reason is kept until it is asked for here.
        EXPECT_EQ(area.MouseDragEnd(), c.end);
        // The end is reported once: a later drag starts afresh.
        EXPECT_EQ(area.MouseDragEnd(), MOUSEDRAGRESULT::FINISHED);
    }
    ResetInputState();
}

TEST(UserAreaDrag, ReportsTheQualifiersAndTakesNullOutputs) {
    ResetInputState();
    Area area;
    SetInputQualifiers(QUALIFIER_SHIFT);
    ScriptPointerPath({{4, 4}, {6, 4}});
    area.MouseDragStart(BFM_INPUT_MOUSELEFT, 0, 0, 0);
    BaseContainer channels;
    // Each output may be null by itself. This call still takes the first step of the path, to (4,
    // 4).
    ASSERT_EQ(area.MouseDrag(nullptr, nullptr, &channels), MOUSEDRAGRESULT::CONTINUE);
    EXPECT_EQ(channels.GetInt32(BFM_INPUT_QUALIFIER), QUALIFIER_SHIFT);
    Float dx = 0;
    ASSERT_EQ(area.MouseDrag(&dx, nullptr, nullptr), MOUSEDRAGRESULT::CONTINUE);
    EXPECT_EQ(dx, 2);  // measured from the previous step, not from the start
    // Both steps are used up, which counts as releasing the button.
    EXPECT_EQ(area.MouseDrag(&dx, nullptr, nullptr), MOUSEDRAGRESULT::FINISHED);
    // Without a start the loop is over at once and polls nothing.
    Area idle;
    // The count is compared before and after, as the polls of the drag above are already in it.
    const std::size_t polls = InputStatePolls();
    EXPECT_EQ(idle.MouseDrag(&dx, nullptr, nullptr), MOUSEDRAGRESULT::FINISHED);
    EXPECT_EQ(InputStatePolls(), polls);
    ResetInputState();
}

TEST(InputState, EscapeIsDownOnlyAtItsStep) {
    ResetInputState();
    BaseContainer mouse, key;
    ScriptPointerPath({{1, 1, true, false, true}, {2, 2}});
    // A mouse query moves the script on by one step, and the key query then answers for the step
    // reached. The mouse has to be asked first, or the escape of a step is not yet visible.
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, mouse));
    ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, KEY_ESC, key));
    EXPECT_EQ(key.GetInt32(BFM_INPUT_VALUE), 1);
    ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, KEY_ESC, key));  // the key query walks no step
    EXPECT_EQ(key.GetInt32(BFM_INPUT_VALUE), 1);
    // Moves on to (2, 2), where escape is not held, so the key reads 0 while the query itself
    // still succeeds.
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, mouse));
    ASSERT_TRUE(GetInputState(BFM_INPUT_KEYBOARD, KEY_ESC, key));
    EXPECT_EQ(key.GetInt32(BFM_INPUT_VALUE), 0);
    ResetInputState();
}

TEST(InputState, WheelEventCarriesTheTurnUnderTheHostsKeys) {
    // Without a fourth argument the fraction is 0.0, not one derived from the 120.
    const BaseContainer notch = MakeWheelEvent(7, 9, 120);
    EXPECT_EQ(notch.GetId(), BFM_INPUT);
    EXPECT_EQ(notch.GetInt32(BFM_INPUT_DEVICE), BFM_INPUT_MOUSE);
    EXPECT_EQ(notch.GetInt32(BFM_INPUT_CHANNEL), 100);
    EXPECT_EQ(notch.GetInt32(BFM_INPUT_X), 7);
    EXPECT_EQ(notch.GetInt32(BFM_INPUT_Y), 9);
    // Plugins read the turn by these identifiers: the integer value and the real number of notches.
    EXPECT_EQ(notch.GetInt32(1768978017), 120);
    EXPECT_EQ(notch.GetFloat(1769370467), 0.0);
    // Half a notch in the other direction: both values keep their sign, and the named keys reach
    // the same entries as the numbers above.
    const BaseContainer fine = MakeWheelEvent(0, 0, -60, -0.5);
    EXPECT_EQ(fine.GetInt32(BFM_INPUT_VALUE), -60);
    EXPECT_EQ(fine.GetFloat(BFM_INPUT_SCROLL_FRACTION), -0.5);
}

// One kind of drawing to test against the region. Its paint has to light pixels both inside and
// outside the region, or the counts below fail.
struct ClipCase {
    std::string name;
    std::function<void(Area&)> paint;  // draws over the whole area in white
};

// An 8 by 8 bitmap, drawn scaled up to 40 by 30, so the clipping of a stretched bitmap is tested.
BaseBitmap WhiteBitmap() {
    BaseBitmap white;
    white.Init(8, 8);
    for (Int32 y = 0; y < 8; ++y)
        for (Int32 x = 0; x < 8; ++x) white.SetPixel(x, y, 255, 255, 255);
    return white;
}

TEST(UserAreaClip, EveryDrawingStaysInsideTheRegion) {
    // Static so that the bitmap lambda below can use it without a capture.
    static const BaseBitmap white = WhiteBitmap();
    const std::vector<ClipCase> cases = {
        {"fill", [](Area& a) { a.FillRectangle(0, 0, 39, 29); }},
        {"lines",
         [](Area& a) {
             // One line per row, so together they cover the whole area.
             for (Int32 y = 0; y < 30; ++y) a.DrawLine(0, y, 39, y);
         }},
        {"filled ellipse", [](Area& a) { a.FillEllipseAt(20, 15, 30, 30); }},
        {"ellipse outlines",
         [](Area& a) {
             // Radii from 1 to 29 around a point inside the region, so the outlines lie within it,
             // cross its edges and run past the area.
             for (Float r = 1; r < 30; r += 1) a.StrokeEllipseAt(12, 10, r, r);
         }},
        {"text on its box",
         [](Area& a) {
             // Text and background are both white, so the whole text box is lit. The rows begin at
             // -10 and the text at x -3, which also exercises drawing that starts outside the
             // area.
             a.SetTextColours(Vector(1, 1, 1), Vector(1, 1, 1));
             for (Int32 y = -10; y < 30; y += 8) a.DrawText("MMMMMMMM", -3, y);
         }},
        {"bitmap", [](Area& a) { a.DrawBitmap(white, 0, 0, 40, 30); }},
    };
    // The region, and the pixels that must stay dark around it.
    constexpr Int32 kX = 8, kY = 6, kW = 14, kH = 10;
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Area area;
        area.draw = [&](Area& a) {
            a.SetClippingRegion(kX, kY, kW, kH);
            a.SetPen(Vector(1, 1, 1));
            c.paint(a);
        };
        ASSERT_TRUE(area.RedrawArea());
        int inside = 0;
        for (Int32 y = 0; y < 30; ++y) {
            for (Int32 x = 0; x < 40; ++x) {
                // The far edges are excluded: columns 8 to 21 and rows 6 to 15 belong to the
                // region.
                const bool in = x >= kX && x < kX + kW && y >= kY && y < kY + kH;
                if (in) {
                    inside += area.Lit(x, y);
                } else {
                    // The assertion ends the test at the first stray pixel, where an expectation
                    // could report up to a thousand of them.
                    ASSERT_FALSE(area.Lit(x, y)) << x << ", " << y;
                }
            }
        }
        // Guards against a drawing that paints nothing at all, which would pass the check for dark
        // pixels.
        EXPECT_GT(inside, 0);
        // Cleared, the same drawing reaches outside the region again.
        area.draw = [&](Area& a) {
            // The region is set and cleared within one drawing, so the lit pixels outside are due
            // to ClearClippingRegion and not to a region that was never set.
            a.SetClippingRegion(kX, kY, kW, kH);
            a.ClearClippingRegion();
            a.SetPen(Vector(1, 1, 1));
            c.paint(a);
        };
        ASSERT_TRUE(area.RedrawArea());
        int outside = 0;
        for (Int32 y = 0; y < 30; ++y)
            for (Int32 x = 0; x < 40; ++x)
                if (!(x >= kX && x < kX + kW && y >= kY && y < kY + kH)) outside += area.Lit(x, y);
        EXPECT_GT(outside, 0);
    }
}

TEST(UserAreaClip, EmptyHugeAndLeftOverRegions) {
    Area area;
    const auto count_lit = [&] {
        int lit = 0;
        for (Int32 y = 0; y < 30; ++y)
            for (Int32 x = 0; x < 40; ++x) lit += area.Lit(x, y);
        return lit;
    };
    // Applies the given clipping, fills the area white and returns the number of pixels that took
    // the colour. The clip is captured by copy because area.draw keeps the lambda after this call
    // has returned.
    const auto fill_with = [&](std::function<void(Area&)> clip) {
        area.draw = [clip](Area& a) {
            clip(a);
            a.SetPen(Vector(1, 1, 1));
            a.FillRectangle(0, 0, 39, 29);
        };
        area.RedrawArea();
        return count_lit();
    };
    // A width of zero, or a negative height as in the next case, makes an empty region that
    // nothing passes. It does not mean that clipping is off.
    EXPECT_EQ(fill_with([](Area& a) { a.SetClippingRegion(5, 5, 0, 10); }), 0);
    EXPECT_EQ(fill_with([](Area& a) { a.SetClippingRegion(5, 5, 10, -1); }), 0);
    // A region reaching past the area, even by the whole range of its size, is cut at the area's edge.
    EXPECT_EQ(fill_with([](Area& a) { a.SetClippingRegion(30, 20, 0x7fffffff, 0x7fffffff); }), 10 * 10);
    // The left edge plus the width is exactly 0, so the region ends just before the first column
    // and nothing is lit.
    EXPECT_EQ(fill_with([](Area& a) { a.SetClippingRegion(-0x7fffffff, -5, 0x7fffffff, 10); }), 0);
    // Columns and rows -5 to 4 are asked for and 0 to 4 remain, five each way.
    EXPECT_EQ(fill_with([](Area& a) { a.SetClippingRegion(-5, -5, 10, 10); }), 5 * 5);
    // The later region replaces the earlier one rather than narrowing it.
    EXPECT_EQ(fill_with([](Area& a) {
                  a.SetClippingRegion(0, 0, 4, 4);
                  // Columns 10 to 12 and rows 10 and 11 make six pixels. The two regions do not
                  // overlap, so narrowing would have left none.
                  a.SetClippingRegion(10, 10, 3, 2);
              }),
              3 * 2);
    // A region left set by one drawing does not reach the next.
    area.draw = [](Area& a) { a.SetClippingRegion(0, 0, 1, 1); };
    // Redrawn directly, since fill_with would replace the drawing. The next one sets no region and
    // must reach all 1200 pixels.
    area.RedrawArea();
    EXPECT_EQ(fill_with([](Area&) {}), 40 * 30);
}

}  // namespace
}  // namespace cinema
