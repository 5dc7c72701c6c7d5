/*
 * Checks the panels' shared drawing and input helpers against a bare 200 by 40 area: the mixing of
 * two interface colours, the shortening of text to a pixel width, the caret blink and the
 * translation of host input into gadget events. The colour test changes colours that the host
 * keeps globally, so it resets them at its end. The text test takes its limits from widths
 * measured on the area itself, so it doesn't depend on particular font metrics.
 */
#include "ui/gui/gadget_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input_events.h"
#include "host/interface_colours.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_input.h"

namespace cinema {
namespace {

class Area : public GeUserArea {
public:
    Area() { SetSize(200, 40); }
};

void ExpectNear(const Vector& a, const Vector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(GadgetPalette, MixesTheInterfaceColours) {
    Area area;
    // Byte components are divided by 255, so 51 becomes 0.2 and 255 becomes 1.0, which gives the
    // vectors `b` and `t` below.
    SetInterfaceColour(kInterfaceColourBackground, 0, 51, 255);
    SetInterfaceColour(kInterfaceColourText, 255, 255, 0);
    GadgetPalette p;
    p.Fill(&area);
    const Vector b(0.0, 0.2, 1.0), t(1.0, 1.0, 0.0);
    const double weights[8][2] = {{1, 0},       {0, 1},       {0.95, 0.05}, {0.91, 0.09},
                                  {0.85, 0.15}, {0.40, 0.60}, {0.05, 0.95}, {0.62, 0.38}};
    // Entry i is the background times the first weight plus the text colour times the second:
    // entry 2 is 0.95 b + 0.05 t = (0.05, 0.24, 0.95).
    for (int i = 0; i < 8; ++i) ExpectNear(p[i], b * weights[i][0] + t * weights[i][1]);
    ExpectNear(p.Mix(0.93, 0.07), b * 0.93 + t * 0.07);

    // Without the host's colours: navy and off-white.
    RemoveInterfaceColour(kInterfaceColourBackground);
    RemoveInterfaceColour(kInterfaceColourText);
    p.Fill(&area);
    ExpectNear(p[0], Vector(0.086, 0.094, 0.149));
    ExpectNear(p[1], Vector(0.914, 0.914, 0.929));
    // The host still has a value for this colour, so the 0.5 passed as fallback goes unused until
    // the colour is removed.
    ExpectNear(GadgetHostColour(&area, kInterfaceColourFieldBackground, Vector(0.5)),
               Vector(28, 28, 30) * (1 / 255.0));
    RemoveInterfaceColour(kInterfaceColourFieldBackground);
    ExpectNear(GadgetHostColour(&area, kInterfaceColourFieldBackground, Vector(0.5)), Vector(0.5));
    ResetInterfaceColours();
}

TEST(FitTextToWidth, ShortensWholeCharactersWithAnEllipsis) {
    Area area;
    area.DrawSetFont(FONT_CAPTION);
    const std::string text = "LIGHT LOSS (WIDE / TELE)";
    const Int32 full = TextWidth(&area, text);
    EXPECT_EQ(FitTextToWidth(&area, text, full), text);
    EXPECT_EQ(FitTextToWidth(&area, text, 0), "");
    EXPECT_EQ(FitTextToWidth(&area, text, -5), "");
    // A positive width too small even for the ellipsis still gives "...", while zero and negative
    // widths give an empty string.
    EXPECT_EQ(FitTextToWidth(&area, text, 1), "...");
    // Every width gets the longest head that fits, followed by "...".
    for (Int32 w = TextWidth(&area, "..."); w < full; ++w) {
        const std::string fitted = FitTextToWidth(&area, text, w);
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
        EXPECT_LE(TextWidth(&area, fitted), w);
        const std::string head = fitted.substr(0, fitted.size() - 3);
        ASSERT_EQ(text.compare(0, head.size(), head), 0);
        // One more character has to overflow, which proves the head is the longest. The text is
        // plain ASCII, so adding one byte adds one character.
        if (head.size() < text.size()) {
            EXPECT_GT(TextWidth(&area, text.substr(0, head.size() + 1) + "..."), w);
        }
    }
    // Multi-byte characters go whole: no cut inside "é" or "→".
    const std::string accented = "Projecteur \xC3\xA9t\xC3\xA9 \xE2\x86\x92 sc\xC3\xA8ne";
    for (Int32 w = 1; w < TextWidth(&area, accented); ++w) {
        const std::string fitted = FitTextToWidth(&area, accented, w);
        const std::string head = fitted.substr(0, fitted.size() - 3);
        ASSERT_EQ(accented.compare(0, head.size(), head), 0);
        // UTF-8 continuation bytes have the form 10xxxxxx. If the first byte left out were one,
        // such as the A9 of "é" (C3 A9), the cut would have split a character.
        ASSERT_TRUE(head.size() == accented.size() ||
                    (static_cast<unsigned char>(accented[head.size()]) & 0xC0) != 0x80)
            << w;
    }
}

TEST(GadgetInput, CaretBlinkNearestCaretAndEvents) {
    Int32 count = 0;
    bool visible = true;
    std::vector<int> toggles;
    for (int tick = 1; tick <= 24; ++tick) {
        // The counter and the visibility are passed by reference and carry over between calls.
        // Three toggles from a visible caret leave it hidden.
        if (AdvanceCaretBlink(count, visible)) toggles.push_back(tick);
    }
    EXPECT_EQ(toggles, (std::vector<int>{8, 16, 24}));
    EXPECT_TRUE(!visible);

    const std::vector<Int32> xs = {10, 14, 20};
    EXPECT_EQ(NearestCaretIndex(xs, 12, 9), 0);  // a tie goes to the first
    EXPECT_EQ(NearestCaretIndex(xs, 13, 9), 1);
    EXPECT_EQ(NearestCaretIndex(xs, 99, 9), 2);
    // Without any caret positions the answer is the fallback in the last argument.
    EXPECT_EQ(NearestCaretIndex({}, 12, 9), 9);

    Area area;
    area.SetScreenPosition(0, 50);
    const GadgetEvent press = ReadGadgetEvent(&area, MakeMouseEvent(7, 60, true));
    EXPECT_TRUE(press.left_press);
    EXPECT_TRUE(press.double_click);
    // Host coordinates become local ones by subtracting the area's screen position: (7, 60) - (0,
    // 50) = (7, 10).
    EXPECT_EQ(std::make_pair(press.x, press.y), std::make_pair(7, 10));
    EXPECT_FALSE(ReadGadgetEvent(&area, MakeMouseEvent(7, 60, false, 0, BFM_INPUT_MOUSERIGHT)).left_press);
    const GadgetEvent key = ReadGadgetEvent(&area, MakeKeyEvent(65, QUALIFIER_CTRL, "A"));
    EXPECT_TRUE(key.keyboard);
    EXPECT_EQ(key.key, 65);
    EXPECT_EQ(key.qualifiers, QUALIFIER_CTRL);
    EXPECT_EQ(key.typed, "A");

    BaseContainer result;
    EXPECT_EQ(AnswerHorizontalArrowsCursor(result), 1);
    EXPECT_EQ(result.GetId(), BFM_GETCURSORINFO);
    EXPECT_EQ(result.GetInt32(RESULT_CURSOR), 16);
}

}  // namespace
}  // namespace cinema
