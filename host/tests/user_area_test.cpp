#include "host/user_area.h"

#include <gtest/gtest.h>

#include "host/interface_colours.h"

namespace cinema {
namespace {

class Swatch : public GeUserArea {
public:
    bool GetMinSize(Int32& w, Int32& h) override {
        w = 40;
        h = 20;
        return true;
    }
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override {
        region = {x1, y1, x2, y2};
        SetPen(Vector(1.0, 0.0, 0.0));
        FillRectangle(x1, y1, x2, y2);
        SetTextColours(Vector(1.0, 1.0, 1.0), Vector(0.0, 0.0, 1.0));
        DrawText("Hi", 2, 2);
    }
    std::array<Int32, 4> region{};
};

TEST(GeUserArea, DrawsIntoItsBitmap) {
    Swatch area;
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.region, (std::array<Int32, 4>{0, 0, 39, 19}));
    const BaseBitmap& bmp = area.GetBitmap();
    ASSERT_EQ(bmp.GetBw(), 40);
    ASSERT_EQ(bmp.GetBh(), 20);
    Int32 r, g, b;
    bmp.GetPixel(39, 19, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 0);
    // The text sits on a box of its background colour, as wide as the text.
    bmp.GetPixel(2, 2, r, g, b);
    EXPECT_EQ(b, 255);
    bmp.GetPixel(2 + area.MeasureTextWidth("Hi"), 2, r, g, b);
    EXPECT_EQ(r, 255);
    // Drawing calls outside DrawMsg change nothing.
    area.SetPen(Vector(0.0, 1.0, 0.0));
    area.FillRectangle(0, 0, 39, 19);
    bmp.GetPixel(39, 19, r, g, b);
    EXPECT_EQ(g, 0);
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
    RemoveInterfaceColour(kInterfaceColourBackground);
    EXPECT_FALSE(GetInterfaceColour(kInterfaceColourBackground, r, g, b));
    ResetInterfaceColours();
    EXPECT_TRUE(GetInterfaceColour(kInterfaceColourBackground, r, g, b));
}

}  // namespace
}  // namespace cinema
