/*
 * Checks the screen work area, which tests can set or make fail, and the coordinates and ellipses
 * of a user area. Drawn fills itself with black, switches to a white pen and calls its paint
 * function, so each case sets paint, calls RedrawArea and reads pixels back with Lit. The work
 * area outlives a test, hence the reset at both ends.
 */
#include "host/screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/user_area.h"

namespace cinema {
namespace {

TEST(Screen, WorkAreaDefaultSetAndRefused) {
    ResetScreenForTest();
    ScreenRect r;
    ASSERT_TRUE(GetScreenWorkArea(10, 10, r));
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1040);
    // The values are edges and not a size: left 0, top 30, right 1280, bottom 730.
    SetScreenWorkAreaForTest({0, 30, 1280, 730});
    ASSERT_TRUE(GetScreenWorkArea(10, 10, r));
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.bottom, 730);
    FailScreenQueriesForTest();
    EXPECT_FALSE(GetScreenWorkArea(10, 10, r));
    ResetScreenForTest();
    EXPECT_TRUE(GetScreenWorkArea(10, 10, r));
}

class Drawn : public GeUserArea {
public:
    Drawn() { SetSize(21, 21); }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetPen(Vector());
        FillRectangle(0, 0, 20, 20);
        SetPen(Vector(1, 1, 1));
        paint(*this);
    }
    bool Lit(Int32 x, Int32 y) const {
        Int32 r, g, b;
        GetBitmap().GetPixel(x, y, r, g, b);
        // Red alone is enough, because only black and white are drawn.
        return r > 0;
    }
    // Must be set before RedrawArea, since calling an empty std::function throws.
    std::function<void(Drawn&)> paint;
};

TEST(Screen, AreaPositionsAndEllipses) {
    Drawn area;
    area.SetScreenPosition(100, 40);
    Int32 x = 5, y = 7;
    area.Local2Global(&x, &y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 47);
    area.Global2Local(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);

    // A disc of radius 2 about (10, 10): the centre row from 8 to 12, nothing beyond.
    area.paint = [](Drawn& a) { a.FillEllipseAt(10, 10, 2.0, 2.0); };
    area.RedrawArea();
    EXPECT_TRUE(area.Lit(8, 10) && area.Lit(12, 10) && area.Lit(10, 8) && area.Lit(10, 12) && area.Lit(10, 10));
    // The point (12, 12) is 2 away on both axes, about 2.83 from the centre.
    EXPECT_FALSE(area.Lit(7, 10) || area.Lit(13, 10) || area.Lit(12, 12));
    // Its outline leaves the inside dark.
    area.paint = [](Drawn& a) { a.StrokeEllipseAt(10, 10, 4.0, 4.0); };
    area.RedrawArea();
    EXPECT_TRUE(area.Lit(6, 10) && area.Lit(14, 10));
    EXPECT_FALSE(area.Lit(10, 10) || area.Lit(8, 10));
    // No radius, nothing.
    area.paint = [](Drawn& a) { a.FillEllipseAt(10, 10, 0.0, 3.0); };
    area.RedrawArea();
    EXPECT_FALSE(area.Lit(10, 10));
}

}  // namespace
}  // namespace cinema
