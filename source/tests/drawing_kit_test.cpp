/*
 * Draws with the kit's shapes, text and pills into the bitmap of a small off-screen area and
 * checks the result pixel by pixel. A test hands its drawing to Area as a lambda, RedrawArea runs
 * it through DrawMsg on a black ground, and only then can Row, Lit and At read the bitmap. The
 * palette test needs no drawing: it changes the host's interface colours, loads the palette again
 * and compares the derived colours. Those interface colours are shared by the whole process, so
 * the test puts them back at its end.
 */
#include "resources/drawing_kit.h"
#include "ui/search/search_user_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "host/interface_colours.h"
#include "halyx_build_paths.h"

namespace cinema {
namespace {

// A search-window area whose drawing a test gives.
class Area : public SearchUserArea {
public:
    explicit Area(Int32 w = 40, Int32 h = 20) { SetSize(w, h); }
    // Blackens the area before the test's own drawing, because Lit takes any pixel that is not
    // black as drawn.
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&) override {
        SetPen(Vector());
        FillRectangle(x1, y1, x2, y2);
        if (draw) draw(*this);
    }
    bool Lit(Int32 x, Int32 y) const {
        Int32 r, g, b;
        GetBitmap().GetPixel(x, y, r, g, b);
        return r + g + b > 0;
    }
    // The channels come back as 0 to 255, so they are compared with Vector(255, 0, 0) and not with
    // the 0 to 1 colours passed to the drawing calls.
    Vector At(Int32 x, Int32 y) const {
        Int32 r, g, b;
        GetBitmap().GetPixel(x, y, r, g, b);
        return Vector(r, g, b);
    }
    // The lit pixels of a row as text, '#' lit and '.' dark.
    std::string Row(Int32 y, Int32 x1, Int32 x2) const {
        std::string s;
        for (Int32 x = x1; x <= x2; ++x) s += Lit(x, y) ? '#' : '.';
        return s;
    }
    // May stay empty, in which case a redraw leaves the area black.
    std::function<void(Area&)> draw;
};

const Vector kWhite(1.0, 1.0, 1.0);

void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(DrawingKit, PaletteFollowsTheHostTheme) {
    Area area;
    SetInterfaceColour(kInterfaceColourBackground, 51, 51, 51);  // 0.2: dark
    SetInterfaceColour(kInterfaceColourText, 102, 102, 102);     // 0.4, halved, plus 0.5 in the dark
    area.LoadPalette();
    const SearchPalette& p = area.Palette();
    EXPECT_TRUE(p.dark);
    ExpectNear(p.base, Vector(0.2, 0.2, 0.2));
    // With the dark base of 0.2, panel is 0.8 of it (0.16) and deep is 0.6 of it (0.12).
    ExpectNear(p.panel, Vector(0.16, 0.16, 0.16));
    ExpectNear(p.textBase, Vector(0.7, 0.7, 0.7));
    ExpectNear(p.deep, Vector(0.12, 0.12, 0.12));
    // Text is 4 per cent base and 96 per cent textBase: 0.008 + 0.672 = 0.68.
    ExpectNear(p.text, Vector(0.04 * 0.2 + 0.96 * 0.7, 0.04 * 0.2 + 0.96 * 0.7, 0.04 * 0.2 + 0.96 * 0.7));
    ExpectNear(p.selection, Vector(0.16 + 0.0368, 0.16 + 0.0996, 0.16 + 0.1694));
    // Hover lies halfway between base and selection: 0.18 is the middle of 0.2 and 0.16, and the
    // three tints are half of those in the line above.
    ExpectNear(p.hover, Vector(0.18 + 0.0184, 0.18 + 0.0498, 0.18 + 0.0847));

    SetInterfaceColour(kInterfaceColourBackground, 230, 230, 230);  // about 0.9: light
    area.LoadPalette();
    EXPECT_FALSE(area.Palette().dark);
    EXPECT_NEAR(area.Palette().panel.x, 0.819, 0.002);
    // The text colour is still 102, so the light theme gives the halved 0.4 alone, without the 0.5
    // added in the dark.
    ExpectNear(area.Palette().textBase, Vector(0.2, 0.2, 0.2));
    ExpectNear(area.Palette().deep, Vector(0.83 * 230 / 255.0, 0.83 * 230 / 255.0, 0.83 * 230 / 255.0));

    // A host without those colours gives the built-in grey and ink (dark theme).
    RemoveInterfaceColour(kInterfaceColourBackground);
    RemoveInterfaceColour(kInterfaceColourText);
    area.LoadPalette();
    EXPECT_TRUE(area.Palette().dark);
    ExpectNear(area.Palette().base, Vector(0.145, 0.145, 0.145));
    ExpectNear(area.Palette().textBase, Vector(0.947, 0.947, 0.951));
    ResetInterfaceColours();
}

TEST(DrawingKit, VerticalGradientRows) {
    Area area(4, 6);
    area.draw = [](Area& a) {
        // Two rows hold just the two end colours, red on row 0 and blue on row 1.
        FillVerticalGradient(&a, 0, 0, 2, 2, Vector(1, 0, 0), Vector(0, 0, 1));
        // A single row has no span to divide by; it takes the top colour, and row 1 below it stays
        // black.
        FillVerticalGradient(&a, 2, 0, 2, 1, Vector(0, 1, 0), Vector(0, 0, 1));
        // Three rows sit at 0, one half and 1 of the way, so the middle one is 127.5, rounded to
        // 128.
        FillVerticalGradient(&a, 0, 3, 4, 3, Vector(0, 0, 0), Vector(1, 1, 1));
        // A width of 0 must draw nothing: white here would spoil the 128 expected at (0, 4).
        FillVerticalGradient(&a, 0, 3, 0, 3, kWhite, kWhite);
    };
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.At(1, 0), Vector(255, 0, 0));
    EXPECT_EQ(area.At(1, 1), Vector(0, 0, 255));
    EXPECT_EQ(area.At(3, 0), Vector(0, 255, 0));
    EXPECT_EQ(area.At(3, 1), Vector(0, 0, 0));
    EXPECT_EQ(area.At(0, 4), Vector(128, 128, 128));
    EXPECT_EQ(area.At(0, 5), Vector(255, 255, 255));
}

TEST(DrawingKit, RoundedRectangles) {
    Area area(24, 16);
    area.draw = [](Area& a) {
        // Height 5 limits the radius 4 to 2: the corner rows are inset by 1.
        FillRoundedRect(&a, 0, 0, 10, 5, 4, kWhite);
        StrokeRoundedRect(&a, 12, 0, 10, 7, 3, kWhite);
        FillRoundedRect(&a, 0, 8, 6, 3, 0, kWhite);
        StrokeRoundedRect(&a, 12, 10, 2, 5, 1, kWhite);  // too narrow: nothing
        FillRoundedRect(&a, 0, 12, 0, 3, 1, kWhite);
    };
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(area.Row(0, 0, 9), ".########.");
    EXPECT_EQ(area.Row(1, 0, 9), "##########");
    EXPECT_EQ(area.Row(2, 0, 9), "##########");
    EXPECT_EQ(area.Row(4, 0, 9), ".########.");
    EXPECT_EQ(area.Row(8, 0, 5), "######");
    // The outline of height 7, radius 3: runs that join the inset of each row to the row above.
    EXPECT_EQ(area.Row(0, 12, 21), ".########.");
    // Row 0 starts at column 1 and row 1 at column 0, so row 1 lights both columns to leave no gap
    // at the corner. Row 5 has one pixel a side, as the closed bottom row already meets it.
    EXPECT_EQ(area.Row(1, 12, 21), "##......##");
    for (Int32 y = 2; y <= 5; ++y) EXPECT_EQ(area.Row(y, 12, 21), "#........#") << y;
    EXPECT_EQ(area.Row(6, 12, 21), ".########.");
    EXPECT_EQ(area.Row(12, 12, 13), "..");
    EXPECT_EQ(area.Row(12, 0, 0), ".");
}

TEST(DrawingKit, CutCornerRectangles) {
    Area area(12, 6);
    area.draw = [](Area& a) {
        FillRectCutCorners(&a, 0, 0, 5, 4, kWhite);
        // Two columns wide, cut corners would leave the top and bottom rows empty, so all four
        // rows are filled.
        FillRectCutCorners(&a, 6, 0, 2, 4, kWhite);  // a plain rectangle
        StrokeRectCutCorners(&a, 9, 0, 3, 4, kWhite);
        StrokeRectCutCorners(&a, 0, 5, 2, 1, kWhite);  // too small: nothing
    };
    ASSERT_TRUE(area.RedrawArea());
    // One string shows three shapes side by side: the fill in columns 0 to 4, the plain rectangle
    // in 6 and 7, the outline in 9 to 11.
    EXPECT_EQ(area.Row(0, 0, 11), ".###..##..#.");
    EXPECT_EQ(area.Row(1, 0, 11), "#####.##.#.#");
    EXPECT_EQ(area.Row(2, 0, 11), "#####.##.#.#");
    EXPECT_EQ(area.Row(3, 0, 11), ".###..##..#.");
    EXPECT_EQ(area.Row(5, 0, 3), "....");
}

TEST(DrawingKit, TextPillAndEliding) {
    Area area(200, 60);
    const Int32 w = TextWidth(&area, "Lens shift");
    EXPECT_GT(w, 20);
    EXPECT_EQ(TextWidth(&area, ""), 0);
    EXPECT_GT(TextWidth(&area, "Lens shift ±"), w);
    // Filled in by the lambda during RedrawArea, so they mean nothing before it has returned.
    Int32 advanced = 0, left = 0, pill = 0, empty_pill = 0;
    area.draw = [&](Area& a) {
        advanced = DrawTextAdvance(&a, 5, 2, "Lens shift", kWhite, Vector(0.2, 0.2, 0.2));
        left = DrawTextRightAligned(&a, 190, 2, "Lens shift", kWhite, Vector(0.2, 0.2, 0.2));
        pill = a.DrawPill(10, 30, "4K", Vector(0, 0, 0.5), kWhite, kWhite, 6, 3);
        empty_pill = a.DrawPill(100, 30, "", Vector(0, 0, 0.5), kWhite, kWhite, 6, 3);
    };
    ASSERT_TRUE(area.RedrawArea());
    EXPECT_EQ(advanced, 5 + w);
    EXPECT_EQ(left, 190 - w);
    // Left edge 10, padding 6 on both sides, the text width and the gap 3: the returned x is where
    // the next item can start.
    EXPECT_EQ(pill, 10 + 3 + 12 + TextWidth(&area, "4K"));
    EXPECT_EQ(empty_pill, 100 + 15);
    // The pill is font height + 8 tall, centred on its centre line.
    const Int32 h = area.FontHeight() + 8;
    const Int32 top = 30 - h / 2;
    // Column 107 is in the middle of the empty pill, which is 12 wide, so neither the rounded ends
    // nor any text affects the four readings.
    EXPECT_TRUE(area.Lit(100 + 7, top));
    EXPECT_FALSE(area.Lit(100 + 7, top - 1));
    EXPECT_TRUE(area.Lit(100 + 7, top + h - 1));
    EXPECT_FALSE(area.Lit(100 + 7, top + h));

    EXPECT_EQ(ElideText(&area, "Lens shift", w), "Lens shift");
    // Even when the dots alone are too wide they are returned, so the result can exceed the width
    // asked for.
    EXPECT_EQ(ElideText(&area, "Lens shift", TextWidth(&area, "...") - 1), "...");
    const std::string elided = ElideText(&area, "Lens shift", w - 1);
    EXPECT_EQ(elided.substr(elided.size() - 3), "...");
    EXPECT_LE(TextWidth(&area, elided), w - 1);
    // With one more letter, an s, ahead of the dots the text no longer fits, which shows that not
    // too much was cut.
    EXPECT_GT(TextWidth(&area, elided.substr(0, elided.size() - 3) + "s..."), w - 1);
    // Characters of two bytes go whole.
    const std::string accents = "éééééé";
    // The width holds exactly three accented letters and the dots; a cut that counted bytes could
    // split a letter in two.
    EXPECT_EQ(ElideText(&area, accents, TextWidth(&area, "ééé...")), "ééé...");
}

// Written for a person to look at: a header, a list with stripes and a selection, pills, chips.
TEST(DrawingKit, SampleArea) {
    Area area(320, 150);
    area.draw = [](Area& a) {
        a.LoadPalette();
        const SearchPalette& p = a.Palette();
        FillVerticalGradient(&a, 0, 0, 320, 150, p.panel, p.deep);
        FillVerticalGradient(&a, 0, 0, 320, 26, p.heading * 0.35, p.panel);
        DrawTextAdvance(&a, 10, 6, "Projector Search", p.heading, p.heading * 0.35);
        const char* rows[] = {"Aurelon HX-9 laser projector with a rather long name", "Brisk S4",
                              "Talvo T12"};
        for (Int32 i = 0; i < 3; ++i) {
            const Int32 y = 34 + i * 24;
            // The fill is kept in a variable because the texts of the row need it again as their
            // background colour.
            const Vector fill = i == 1 ? p.selection : (i % 2 ? p.stripe : p.base);
            FillRoundedRect(&a, 6, y, 308, 22, 4, fill);
            if (i == 1) StrokeRoundedRect(&a, 6, y, 308, 22, 4, p.rule);
            // Starting at 14 and at most 150 wide, the name ends by 164, clear of the first pill
            // at 172.
            DrawTextAdvance(&a, 14, y + 4, ElideText(&a, rows[i], 150), p.text, fill);
            const Int32 right = a.DrawPill(172, y + 11, "4K", p.hover, p.rule, p.text, 6, 0);
            // Placed from the x the first pill returned, so it follows the width of that pill's
            // text; y + 11 is the middle of the 22 high row.
            a.DrawPill(right + 4, y + 11, "16:9", p.stripe, p.rule, p.dimText, 6, 0);
            DrawTextRightAligned(&a, 306, y + 4, std::to_string(5000 + 1500 * i) + " lm", p.faintText, fill);
        }
        FillRectCutCorners(&a, 10, 112, 60, 24, p.hoverFill);
        StrokeRectCutCorners(&a, 10, 112, 60, 24, p.rule);
        DrawTextAdvance(&a, 18, 117, "Group", p.text, p.hoverFill);
        StrokeRoundedRect(&a, 80, 112, 90, 24, 12, p.dimText);
        DrawTextAdvance(&a, 92, 117, "Solo", p.dimText, p.panel * 0.9 + p.deep * 0.1);
    };
    ASSERT_TRUE(area.RedrawArea());
    const std::filesystem::path out(HALYX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    // Only the redraw and the saving are checked; how the picture looks is left to the person who
    // opens it.
    EXPECT_EQ(area.GetBitmap().Save(Filename::FromPath(out / "drawing_kit_sample.png"), kImageFormatPng),
              ImageResult::Ok);
}

}  // namespace
}  // namespace cinema
