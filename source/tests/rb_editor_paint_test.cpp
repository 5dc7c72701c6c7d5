// The report editor's painting: the palette and its light theme, the wrap and caret measures, the widget
// painters read back from their pixels, the measuring pass, the Pages view's geometry and page pictures,
// the Edit view's bars and the hit areas of a whole paint of the demo report.
#include "report/editor/rb_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/interface_colours.h"
#include "report/rb_pagination.h"
#include "report_items.h"
#include "report_test_fixtures.h"

namespace cinema {
namespace {

using Bytes = std::array<Int32, 3>;

// Rounds to the nearest byte and clamps: 0.5 gives 255 * 0.5 + 0.5 = 128. Expected colours pass
// through here before they are compared with pixels, so both sides are whole bytes.
Bytes ToBytes(const RbColour& c) {
    auto b = [](double v) { return std::clamp(static_cast<Int32>(255.0 * v + 0.5), 0, 255); };
    return {b(c.r), b(c.g), b(c.b)};
}

Bytes PixelAt(RbCanvas& canvas, Int32 x, Int32 y) {
    Bytes p{};
    canvas.Bitmap()->GetPixel(x, y, p[0], p[1], p[2]);
    return p;
}

// Pixels of two canvases that differ inside a rectangle.
Int32 Differences(RbCanvas& a, RbCanvas& b, Int32 x0, Int32 y0, Int32 x1, Int32 y1) {
    Int32 n = 0;
    for (Int32 y = y0; y < y1; ++y) {
        // The right and bottom bounds are not included, so passing the canvas's width and height
        // covers it exactly. A pixel counts once, however many of its channels differ.
        for (Int32 x = x0; x < x1; ++x) n += PixelAt(a, x, y) != PixelAt(b, x, y) ? 1 : 0;
    }
    return n;
}

// For colours that come out of a mix, where exact equality of doubles would be too strict; whole
// palettes taken over unchanged are compared with == instead.
void ExpectNear(const RbColour& got, const RbColour& want) {
    EXPECT_NEAR(got.r, want.r, 1e-9);
    EXPECT_NEAR(got.g, want.g, 1e-9);
    EXPECT_NEAR(got.b, want.b, 1e-9);
}

// The opposite of ToBytes: a byte divided by 255 here comes back as the same byte there.
RbColour FromBytes(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

// Keeps a quarter of the distance from 0.953 in each channel: 0.153 becomes 0.953 - 0.25 * 0.8 =
// 0.753. Written out here on its own, so that the faded buttons are checked against a second
// calculation.
RbColour Faded(const RbColour& c) {
    auto f = [](double v) { return 0.953 + 0.25 * (v - 0.953); };
    return {f(c.r), f(c.g), f(c.b)};
}

// The first argument decides the theme: a grey of 0.5 counts as light, while lowering just its
// blue to 0.49 already gives the dark palette, whatever the second argument is.
TEST(RbPalette, StaysDarkUnderADarkHostAndMixesTheLightOne) {
    RbPalette dark;
    dark.InitDark();
    ExpectNear(dark[0], FromBytes(43, 43, 43));
    ExpectNear(dark[9], FromBytes(47, 127, 216));
    EXPECT_EQ(RbPaletteFor({0.5, 0.5, 0.49}, {1, 1, 1}), dark);

    const RbColour a{0.5, 0.5, 0.5};
    const RbColour b{0.1, 0.1, 0.1};
    // Light entries are mixed from the two host colours. Entry 5 is 4% of the first and 96% of the
    // second, 0.02 + 0.096 = 0.116; entry 17 moves the first 6% towards white, 0.06 + 0.47 = 0.53.
    // Entry 9 is the same in both themes and lends a fifth of itself to entry 15.
    const RbPalette light = RbPaletteFor(a, b);
    ExpectNear(light[0], a);
    ExpectNear(light[1], {0.455, 0.455, 0.455});
    ExpectNear(light[5], {0.04 * 0.5 + 0.96 * 0.1, 0.04 * 0.5 + 0.96 * 0.1, 0.04 * 0.5 + 0.96 * 0.1});
    ExpectNear(light[10], FromBytes(28, 63, 107));
    ExpectNear(light[11], FromBytes(38, 104, 176));
    ExpectNear(light[9], dark[9]);
    ExpectNear(light[15],
               {0.8 * 0.5 + 0.2 * dark[9].r, 0.8 * 0.5 + 0.2 * dark[9].g, 0.8 * 0.5 + 0.2 * dark[9].b});
    ExpectNear(light[17], {0.06 + 0.94 * 0.5, 0.06 + 0.94 * 0.5, 0.06 + 0.94 * 0.5});
}

TEST(RbPalette, FollowsTheHostsTheme) {
    // The host's colours outlive this test, so a destructor puts them back however the test ends;
    // otherwise later tests would start with a light theme.
    struct Reset {
        ~Reset() { ResetInterfaceColours(); }
    } reset;
    RbPalette dark;
    dark.InitDark();
    RbPalette palette;
    palette.InitFromHost();  // the host's default theme is dark
    EXPECT_EQ(palette, dark);
    // 128 / 255 is about 0.502, just above the half at which the light palette begins.
    SetInterfaceColour(kInterfaceColourBackground, 128, 128, 128);
    palette.InitFromHost();
    ExpectNear(palette[0], FromBytes(128, 128, 128));
    EXPECT_NE(palette[1], dark[1]);
}

// Lets the tests call single painters without a whole Paint. SetUp therefore gives the editor what
// Paint would otherwise have given it: a begun canvas and the size of the view.
class RbEditorPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas_.Begin(kWidth, kHeight));
        editor_.canvas = &canvas_;
        editor_.view_width = kWidth;
        editor_.view_height = kHeight;
        // The same fill as in Reference(), so that pixels a painter leaves alone agree in both
        // canvases.
        canvas_.FillRect(0, 0, kWidth, kHeight, editor_.palette[0]);
        scene_.document_name = "hall";
        report_ = RbDemoReport(scene_);
    }
    void TearDown() override { canvas_.End(); }

    // A second canvas over the same background, for painting what a painter should have painted.
    std::unique_ptr<RbCanvas> Reference() {
        auto reference = std::make_unique<RbCanvas>();
        EXPECT_TRUE(reference->Begin(kWidth, kHeight));
        reference->FillRect(0, 0, kWidth, kHeight, editor_.palette[0]);
        return reference;
    }
    // Draws the button that Button() asks the editor for, from plain canvas calls: fill, then
    // border, then the centred label. Rectangle, text and size are repeated in both helpers and
    // must be changed together. A null fill leaves the background showing.
    void ReferenceButton(RbCanvas& c, const RbColour* fill, const RbColour& border, const RbColour& label) {
        if (fill) c.FillRect(20, 20, 100, 24, *fill);
        c.StrokeRect(20, 20, 100, 24, border, 1.0);
        const double w = c.TextWidth("Go", kRbStyleUi, 13);
        c.DrawText(20 + (100 - w) / 2, c.CenteredBaseline(20, 24, kRbStyleUi, 13), "Go", kRbStyleUi, 13,
                   label);
    }
    void Button(bool active, bool disabled, bool dimmed) {
        editor_.PaintButton(20, 20, 100, 24, "Go", 13, active, disabled, kRbOpExport, 0, 0, false, dimmed);
    }
    // The field painters take this style and reset it, so it has to be set again before each call
    // that paints a field.
    void Style(double size) {
        editor_.field_style = {};
        editor_.field_style.active = true;
        editor_.field_style.size = size;
        editor_.field_style.colour = kRbInk;
    }
    // The editor is given pointers to the fixture's own report and scene, so a test may go on
    // changing them after this call.
    void Bind() { editor_.SetModel(&report_, &scene_, nullptr, nullptr); }

    static constexpr Int32 kWidth = 600;
    static constexpr Int32 kHeight = 400;
    RbCanvas canvas_;
    RbEditor editor_;
    RbSceneData scene_;
    RbReport report_;
};

TEST_F(RbEditorPaint, WrapLinesSplitsParagraphsWordsAndOverlongWords) {
    const auto wrap = [&](const std::string& text, double width) {
        return WrapLines(canvas_, text, width, kRbStyleUi, 12);
    };
    // Empty text still makes one line, empty itself, which gives a caret somewhere to stand. The
    // newline in the next case belongs to no line: the spans are 0 to 1 and then 2 to 2 for the
    // empty line after it.
    EXPECT_EQ(wrap("", 100), (std::vector<RbLineSpan>{{0, 0}}));
    EXPECT_EQ(wrap("a\n", 100), (std::vector<RbLineSpan>{{0, 1}, {2, 2}}));
    // A line exactly as wide as the space fits; half a unit less sends the last word to a new
    // line. The space at index 2 where it breaks is left out of both spans.
    const double exact = canvas_.TextWidth("ab cd", kRbStyleUi, 12);
    EXPECT_EQ(wrap("ab cd", exact), (std::vector<RbLineSpan>{{0, 5}}));
    EXPECT_EQ(wrap("ab cd", exact - 0.5), (std::vector<RbLineSpan>{{0, 2}, {3, 5}}));

    std::string word;
    // Twelve letters of two bytes and no space, so the word can be split nowhere but between
    // characters, and spans of odd length would reveal a cut inside one.
    for (int i = 0; i < 12; ++i) word += "\xC3\xA9";  // é
    const double one = canvas_.TextWidth("\xC3\xA9", kRbStyleUi, 12);
    // The second width is smaller than one letter. A line must take a letter all the same, or
    // wrapping would make no progress.
    for (double width : {one * 3.5, one * 0.5}) {
        const std::vector<RbLineSpan> lines = wrap(word, width);
        ASSERT_GT(lines.size(), 1u) << width;
        std::size_t at = 0;
        for (const RbLineSpan& line : lines) {
            // No space or newline is dropped inside this word, so each line begins exactly where
            // the last one ended, and together they reach the end of the text.
            EXPECT_EQ(line.begin, at);
            EXPECT_GE(line.end - line.begin, 2u) << "at least one character";
            EXPECT_EQ((line.end - line.begin) % 2, 0u) << "never inside a character";
            at = line.end;
        }
        EXPECT_EQ(at, word.size());
    }
}

TEST_F(RbEditorPaint, CaretOffsetFindsTheLineAndItsX) {
    const std::string text = "alpha beta\ngamma";
    const auto lines = WrapLines(canvas_, text, 1000, kRbStyleUi, 12);
    ASSERT_EQ(lines.size(), 2u);
    // The text is 16 bytes long; an offset of 999 is treated as its end, which is after "gamma" on
    // the second line.
    const RbCaretPlace end = CaretOffset(canvas_, text, lines, 999, kRbStyleUi, 12);
    EXPECT_EQ(end.line, 1u);
    EXPECT_DOUBLE_EQ(end.x, canvas_.TextWidth("gamma", kRbStyleUi, 12));
    // Offset 5 is the place between "alpha" and the space, so x is the width of "alpha" alone.
    const RbCaretPlace mid = CaretOffset(canvas_, text, lines, 5, kRbStyleUi, 12);
    EXPECT_EQ(mid.line, 0u);
    EXPECT_DOUBLE_EQ(mid.x, canvas_.TextWidth("alpha", kRbStyleUi, 12));
}

TEST_F(RbEditorPaint, ADisabledButtonIsNeverHoveredAndShowsFaintLabelAndPlainBorder) {
    // One pointer position inside the button and one outside the view. Both must give the same
    // picture, as a disabled button has no hovered look.
    for (double mouse : {50.0, -1.0}) {
        canvas_.FillRect(0, 0, kWidth, kHeight, editor_.palette[0]);
        editor_.hits.clear();
        editor_.mouse_x = mouse;
        editor_.mouse_y = mouse < 0 ? -1 : 30;
        // Active and disabled at once: the active fill, entry 16, stays, but the border and label
        // fall back to entries 4 and 8. The area is still registered, with its disabled flag set,
        // so that HitTest can find it.
        Button(true, true, false);
        ASSERT_EQ(editor_.hits.size(), 1u);
        EXPECT_TRUE(editor_.hits[0].disabled);
        auto want = Reference();
        ReferenceButton(*want, &editor_.palette[16], editor_.palette[4], editor_.palette[8]);
        EXPECT_EQ(Differences(canvas_, *want, 0, 0, 200, 80), 0) << mouse;
    }
}

TEST_F(RbEditorPaint, ADimmedButtonFadesBorderAndLabelUntilHovered) {
    Button(true, false, true);
    auto faded = Reference();
    // The fade touches border and label but not the active fill. Under the pointer both return to
    // full strength and the fill becomes entry 15.
    ReferenceButton(*faded, &editor_.palette[16], Faded(editor_.palette[9]), Faded(editor_.palette[10]));
    EXPECT_EQ(Differences(canvas_, *faded, 0, 0, 200, 80), 0);

    canvas_.FillRect(0, 0, kWidth, kHeight, editor_.palette[0]);
    editor_.mouse_x = 50;
    editor_.mouse_y = 30;
    Button(true, false, true);
    auto hovered = Reference();
    ReferenceButton(*hovered, &editor_.palette[15], editor_.palette[9], editor_.palette[10]);
    EXPECT_EQ(Differences(canvas_, *hovered, 0, 0, 200, 80), 0);
}

TEST_F(RbEditorPaint, AnEmptyFieldShowsItsPlaceholderAndWhileEditedOnlyTheCaret) {
    report_.header.title.clear();
    Bind();
    const RbFieldRef title{kRbFieldTitle, 0, 0};
    // An untouched copy of the background; the placeholder is detected by how many pixels then
    // differ from it.
    auto blank = Reference();
    Style(12);
    editor_.PaintTextField(20, 20, 200, title, "Project title");
    ASSERT_EQ(editor_.hits.size(), 1u);
    EXPECT_EQ(editor_.hits[0].kind, kRbHitTextField);
    EXPECT_EQ(editor_.hits[0].field, title);
    EXPECT_FALSE(editor_.field_style.active) << "the look is taken and reset";
    EXPECT_GT(Differences(canvas_, *blank, 20, 20, 220, 41), 20) << "the placeholder";

    canvas_.FillRect(0, 0, kWidth, kHeight, editor_.palette[0]);
    // Setting the edit state directly makes the field the edited one without a key or mouse press,
    // with caret and anchor together so that nothing is selected.
    editor_.edit_field = title;
    editor_.caret = editor_.anchor = 0;
    Style(12);
    editor_.PaintTextField(20, 20, 200, title, "Project title");
    // For size 12 this is 2 + floor(18.6 + 0.5) = 21: a line box of 19 and one unit of border
    // above and below. It agrees with the rows 20 to 41 compared above.
    const double h = 2 + std::floor(12 * 1.55 + 0.5);
    EXPECT_DOUBLE_EQ(editor_.hits.back().h, h);
    EXPECT_DOUBLE_EQ(editor_.edit_x, 23);
    // Goes over the inside of the field, leaving out its border. With the text starting 3 in from
    // the left, the caret fills column 23 from row 22 to row 38; a trace of the placeholder would
    // show as a pixel that is not white.
    for (Int32 y = 21; y < 20 + h - 1; ++y) {
        for (Int32 x = 21; x < 219; ++x) {
            const bool caret = x == 23 && y >= 22 && y < 20 + h - 2;
            EXPECT_EQ(PixelAt(canvas_, x, y), ToBytes(caret ? kRbInk : kRbWhite)) << x << ", " << y;
        }
    }
}

TEST_F(RbEditorPaint, TheEditedFieldScrollsToKeepTheCaretInside) {
    report_.header.title = "The quick brown fox jumps over the lazy dog";
    Bind();
    const RbFieldRef title{kRbFieldTitle, 0, 0};
    editor_.edit_field = title;
    editor_.caret = editor_.anchor = report_.header.title.size();
    Style(12);
    editor_.PaintTextField(20, 20, 100, title, nullptr);
    const double d = canvas_.TextWidth(report_.header.title, kRbStyleUi, 12);
    // The text gets 94 of the 100 units, 3 being kept free at each side. With the caret at the end
    // the scroll is the text's width less 94, plus 2 so that the caret itself stays in view.
    EXPECT_DOUBLE_EQ(editor_.edit_scroll_x, d - 94 + 2);
    // The scroll is kept between paints, so the second paint has to bring it back to 0 when the
    // caret returns to the start.
    editor_.caret = editor_.anchor = 0;
    Style(12);
    editor_.PaintTextField(20, 20, 100, title, nullptr);
    EXPECT_DOUBLE_EQ(editor_.edit_scroll_x, 0);
}

TEST_F(RbEditorPaint, TheTooltipStaysInsideTheView) {
    struct Case {
        double x, y;
        bool above;
    };
    // The view is 600 by 400. Below the first button the tooltip would begin at 396 and run past
    // the bottom, so it goes above, at 370 - 26 - 6 = 338. The second has room below and begins at
    // 126.
    for (const Case c : {Case{2, 370, true}, Case{300, 100, false}}) {
        canvas_.FillRect(0, 0, kWidth, kHeight, editor_.palette[0]);
        editor_.hits.clear();
        editor_.AddHit(kRbHitButton, c.x, c.y, 20, 20);
        editor_.SetTooltip("Add", nullptr);
        // The list was cleared, so index 0 is the area added above; naming it the hovered one
        // stands in for moving the pointer.
        editor_.hover_index = 0;
        editor_.PaintTooltip();
        const double width = canvas_.TextWidth("Add", kRbStyleUi, 10) + 16;
        const double height = 6 + 14 + 6;
        // Centred on the button's middle but held 4 from the left edge. For the button at 2 the
        // middle is 12, and half the width is more than 8, so the limit applies.
        const double bx = std::max(c.x + 10 - width / 2, 4.0);
        const double by = c.above ? c.y - height - 6 : c.y + 26;
        const Bytes accent = ToBytes(editor_.palette[9]);
        const Int32 left = static_cast<Int32>(std::floor(bx + 0.5));
        const Int32 top = static_cast<Int32>(std::floor(by + 0.5));
        EXPECT_EQ(PixelAt(canvas_, left + 2, top), accent) << c.x;
        // Together these pin the corner: the accent colour is on the top edge, and neither one
        // pixel to the left nor one row above.
        EXPECT_NE(PixelAt(canvas_, left - 1, top), accent) << c.x;
        EXPECT_NE(PixelAt(canvas_, left + 2, top - 1), accent) << c.x;
        if (c.x < 10) {
            EXPECT_EQ(left, 4);
        }
    }
}

TEST_F(RbEditorPaint, WithoutReportOrCaptureOnlyTheBackgroundIsPainted) {
    RbReport report;
    RbSceneData scene;
    // First round without a report, second without a scene; either one missing is enough for Paint
    // to stop after the background.
    for (int which = 0; which < 2; ++which) {
        // Red is put down first, so that the paint has to cover the whole view itself and cannot
        // pass on what was there before.
        canvas_.FillRect(0, 0, kWidth, kHeight, {1, 0, 0});
        editor_.SetModel(which == 0 ? nullptr : &report, which == 0 ? &scene : nullptr, nullptr, nullptr);
        editor_.Paint(canvas_, kWidth, kHeight, 1.0);
        EXPECT_TRUE(editor_.hits.empty());
        auto want = Reference();
        EXPECT_EQ(Differences(canvas_, *want, 0, 0, kWidth, kHeight), 0);
    }
}

TEST_F(RbEditorPaint, AMeasuringPassDrawsAndRegistersNothing) {
    Bind();
    report_.sections.at(0).new_page = true;
    const RbPageMap map = RbContinuousLayout(report_, scene_, {});
    const RbPageList pages = RbLayoutPages(report_, scene_, {});
    // The editor is handed pointers to these locals, so they must live until the last painter has
    // run.
    editor_.SetLayout(&pages, &map);
    editor_.mouse_x = 100;
    editor_.mouse_y = 100;
    // Runs the same painters in the same order for both passes, so the two lists can be compared
    // entry by entry. The checks at the end go by position: 0 the label, 3 the checkbox, 4 the
    // page bar, 5 the section bar, 6 the bar that adds blocks, 10 the block.
    auto heights = [&] {
        std::vector<double> h;
        h.push_back(editor_.PaintLabel(10, 10, "caption", editor_.palette[5]));
        h.push_back(
            editor_.PaintParagraph(10, 10, 120, "A paragraph long enough to wrap.", 10, editor_.palette[5]));
        Style(11);
        h.push_back(editor_.PaintTextArea(10, 10, 120, {kRbFieldTitle, 0, 0}, "x"));
        h.push_back(editor_.PaintCheckbox(10, 10, "Tick", true, 15, nullptr, 0));
        h.push_back(editor_.PaintPageBar(10, 10, 300, 2, report_.sections[0].id));
        h.push_back(editor_.PaintSectionBar(10, 10, 300, true));
        h.push_back(editor_.PaintAddBlockBar(10, 10, 300, 1, 0));
        h.push_back(editor_.PaintHeader(10, 10, 472));
        h.push_back(editor_.PaintCover(10, 10, 392));
        h.push_back(editor_.PaintSection(10, 10, 472, 0));
        h.push_back(editor_.PaintBlock(10, 10, 472, report_.sections[0], report_.sections[0].blocks.at(0)));
        return h;
    };
    editor_.measure_only = true;
    const std::vector<double> measured = heights();
    // These painters give back no height that is compared, so they are run in the measuring pass
    // alone, to show that they draw and register nothing.
    Style(11);
    editor_.PaintTextField(10, 10, 100, {kRbFieldTitle, 0, 0}, "x");
    EXPECT_FALSE(editor_.field_style.active) << "taken also when measuring";
    editor_.PaintButton(10, 10, 50, 20, "b", 10, true, false, 1, 0, 0, false, false);
    editor_.PaintDropdown(10, 10, 100, "d", 17, nullptr, 0);
    editor_.PaintLayoutChoice(10, 10, RbFrameLayouts().at(1), true, nullptr);
    EXPECT_TRUE(editor_.hits.empty());
    auto untouched = Reference();
    EXPECT_EQ(Differences(canvas_, *untouched, 0, 0, kWidth, kHeight), 0);

    editor_.measure_only = false;
    // Both passes must agree to the last bit: a height measured before drawing decides where the
    // next piece goes. The pieces are drawn on top of one another here, which does no harm, as
    // just the heights count.
    EXPECT_EQ(heights(), measured);
    EXPECT_DOUBLE_EQ(measured[0], 14.5);
    EXPECT_DOUBLE_EQ(measured[3], 18.85);
    EXPECT_DOUBLE_EQ(measured[4], 42);
    EXPECT_DOUBLE_EQ(measured[5], 22);
    EXPECT_DOUBLE_EQ(measured[6], 22);
    EXPECT_GT(measured[10], 0) << "the block's laid-out items";
}

// Three pages, each filled in its own grey.
RbPageList ThreePages(double grey) {
    // The greys rise by 0.1 from page to page, so a pixel tells which page it belongs to. The fill
    // covers an A4 page in points.
    RbPageList pages(3);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const double v = grey + 0.1 * static_cast<double>(i);
        RbAddFill(pages[i], 0, 0, 595.276, 841.89, {v, v, v});
    }
    return pages;
}

// Paints the editor whole, at a size the test chooses, where the fixture above runs single
// painters. Tests set layout and view first, paint, then read the hit areas and the pixels.
class RbEditorViews : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.document_name = "hall";
        report_ = RbDemoReport(scene_);
        editor_.SetModel(&report_, &scene_, nullptr, nullptr);
    }
    void PaintAt(Int32 width, Int32 height, double scale = 1.0) {
        // The canvas is begun for each paint because the sizes differ. It is ended before the
        // tests read it, and its bitmap stays readable.
        ASSERT_TRUE(canvas_.Begin(width, height));
        editor_.Paint(canvas_, width, height, scale);
        canvas_.End();
    }
    // The pointers lead into the editor's list in the order of registration, and the next paint
    // makes them invalid.
    std::vector<const RbHitArea*> HitsWithOp(Int32 op) const {
        std::vector<const RbHitArea*> out;
        for (const RbHitArea& hit : editor_.hits) {
            if (hit.op == op) out.push_back(&hit);
        }
        return out;
    }

    RbCanvas canvas_;
    RbEditor editor_;
    RbSceneData scene_;
    RbReport report_;
};

TEST_F(RbEditorViews, ThePagesViewStacksThePagesAndScrolls) {
    const RbPageList pages = ThreePages(0.2);
    editor_.SetLayout(&pages, nullptr);
    editor_.view = 1;
    struct Case {
        Int32 width;
        double left;
    };
    // Pages are 560 wide and centred: (1000 - 560) / 2 = 220, and at a width of 608 just 24 is
    // left at either side.
    for (const Case c : {Case{1000, 220}, Case{608, 24}, Case{700, 70}}) {
        // A body of 2500 is longer than the content, so the three pages can be checked without
        // scrolling. The content is 24 + 3 * 792 + 2 * 16 + 24 = 2456, and pages follow one
        // another at 792 + 16 = 808.
        PaintAt(c.width, 44 + 2500);
        EXPECT_DOUBLE_EQ(editor_.content_height[1], 2456);
        for (double top : {24.0, 832.0, 1640.0}) {
            const Int32 y = static_cast<Int32>(44 + top);
            EXPECT_EQ(PixelAt(canvas_, static_cast<Int32>(c.left), y), ToBytes(editor_.palette[4])) << top;
            EXPECT_NE(PixelAt(canvas_, static_cast<Int32>(c.left), y - 1), ToBytes(editor_.palette[4]))
                << top;
            // Column 559 is the last of the 560, so the right border is tested where it should
            // end, halfway down the page.
            EXPECT_EQ(PixelAt(canvas_, static_cast<Int32>(c.left + 559), y + 400),
                      ToBytes(editor_.palette[4]));
        }
    }

    editor_.SetLayout(&pages, nullptr);  // drops the pictures of the tall paints
    PaintAt(1000, 644);
    ASSERT_FALSE(editor_.hits.empty());
    const RbHitArea& bar = editor_.hits.front();  // the top bar comes after the view
    EXPECT_EQ(bar.kind, kRbHitPagesScroll);
    // The bar is 12 wide at the right edge and as high as the body. It is registered without a
    // clip, hence the 1e9.
    EXPECT_DOUBLE_EQ(bar.x, 988);
    EXPECT_DOUBLE_EQ(bar.h, 600);
    EXPECT_DOUBLE_EQ(bar.clip_right, 1e9);
    // The thumb: 600² / 2456 = 146.58 long, its fill inset 2 at each end and 3 at each side.
    const Bytes faint = ToBytes(editor_.palette[8]);
    // The bar spans 988 to 1000 and the fill is inset 3 at each side, so column 993 runs through
    // the thumb, and the count across it gives 12 - 6 = 6 columns. The thumb is at the top, so row
    // 100 crosses it.
    Int32 rows = 0;
    for (Int32 y = 44; y < 644; ++y) rows += PixelAt(canvas_, 993, y) == faint ? 1 : 0;
    EXPECT_NEAR(rows, 146.58 - 4, 1.0);
    Int32 columns = 0;
    for (Int32 x = 986; x < 1000; ++x) columns += PixelAt(canvas_, x, 100) == faint ? 1 : 0;
    EXPECT_EQ(columns, 6);
    EXPECT_NE(editor_.page_bitmaps.at(0), nullptr);
    // The third page starts at 1640 and the body ends at 600. Its place in the list exists but
    // stays null until scrolling brings the page into view.
    EXPECT_EQ(editor_.page_bitmaps.at(2), nullptr) << "a page below the body is not rendered";
}

TEST_F(RbEditorViews, PagePicturesAreRenderedAfreshAfterARelayoutAndAScaleChange) {
    const RbPageList first = ThreePages(0.2);
    editor_.SetLayout(&first, nullptr);
    editor_.view = 1;
    PaintAt(1000, 700);
    EXPECT_EQ(PixelAt(canvas_, 500, 400), ToBytes({0.2, 0.2, 0.2}));
    ASSERT_NE(editor_.page_bitmaps.at(0), nullptr);
    // The picture is twice as wide as the page on screen: 560 * 2 = 1120. At scale 1.5 it becomes
    // 560 * 1.5 * 2 = 1680 by 792 * 1.5 * 2 = 2376.
    EXPECT_EQ(editor_.page_bitmaps[0]->GetBw(), 1120);

    const RbPageList second = ThreePages(0.6);
    // A new layout has to drop the stored pictures; otherwise the paint below would still show the
    // grey of the old pages.
    editor_.SetLayout(&second, nullptr);
    EXPECT_TRUE(editor_.page_bitmaps.empty());
    PaintAt(1000, 700);
    EXPECT_EQ(PixelAt(canvas_, 500, 400), ToBytes({0.6, 0.6, 0.6}));

    // The layout is the same, so here the changed scale alone must cause a new picture.
    PaintAt(1000, 700, 1.5);
    ASSERT_NE(editor_.page_bitmaps.at(0), nullptr);
    EXPECT_EQ(editor_.page_bitmaps[0]->GetBw(), 1680);
    EXPECT_EQ(editor_.page_bitmaps[0]->GetBh(), 2376);
}

TEST_F(RbEditorViews, WithoutAPageListThePagesViewIsAnEmptyBody) {
    editor_.view = 1;
    PaintAt(800, 600);
    // Just the margins of 24 above and below remain. That is less than the body, so no scroll bar
    // is registered and the top bar's areas come first.
    EXPECT_DOUBLE_EQ(editor_.content_height[1], 48);
    EXPECT_EQ(PixelAt(canvas_, 400, 300), ToBytes(editor_.palette[1]));
    EXPECT_TRUE(HitsWithOp(kRbOpModePages).size() == 1u);
    EXPECT_EQ(editor_.hits.front().op, kRbOpModeEdit) << "no scroll bar, the top bar's switch comes first";
}

// The ops and fields a paint of the demo report registers, in order, as the Edit view lays them out.
std::vector<std::string> Registered(const RbEditor& editor) {
    std::vector<std::string> out;
    for (const RbHitArea& hit : editor.hits) {
        if (hit.kind == kRbHitTextField) {
            out.push_back("field " + std::to_string(hit.field.kind) + "/" +
                          std::to_string(hit.field.section_id));
        } else if (hit.op != kRbOpNone) {
            out.push_back(std::to_string(hit.op) + ":" + std::to_string(hit.section_id) + "/" +
                          std::to_string(hit.block_id) + "/" + std::to_string(hit.arg));
        }
    }
    return out;
}

TEST_F(RbEditorViews, TheDemoReportRegistersItsPlacesInPaintOrder) {
    // A forced break on the second section adds a page bar above it, with one more control, so
    // both kinds of section head occur.
    report_.sections.at(1).new_page = true;
    const RbPageMap map = RbContinuousLayout(report_, scene_, {});
    const RbPageList pages = RbLayoutPages(report_, scene_, {});
    editor_.SetLayout(&pages, &map);
    PaintAt(1332, 4000);

    // Rebuilds the list from the report instead of storing it, so it follows the demo report's
    // sections and blocks. The numbers are the ops themselves. The order counts, because where
    // areas overlap the later one takes the press.
    std::vector<std::string> want = {"31:0/0/0"};
    for (int kind : {1, 6, 2, 3, 4, 5}) want.push_back("field " + std::to_string(kind) + "/0");
    want.insert(want.end(), {"32:0/0/1", "32:0/0/3"});
    auto bar = [&](Int32 section, Int32 block) {
        // The four buttons of an insert bar. They carry the block they insert before, and block 0
        // in the bar at a section's end, which appends.
        for (int op = 9; op <= 12; ++op) {
            want.push_back(std::to_string(op) + ":" + std::to_string(section) + "/" + std::to_string(block) +
                           "/0");
        }
    };
    for (const RbSection& s : report_.sections) {
        const std::string id = std::to_string(s.id);
        if (s.new_page) want.push_back("26:" + id + "/0/0");  // the page bar's ×
        // A section's head: the break button comes first, then three more buttons, then the title
        // field. A section with a new page therefore has op 26 twice in a row, from the page bar
        // and from the head.
        for (int op : {26, 5, 6, 7}) want.push_back(std::to_string(op) + ":" + id + "/0/0");
        want.push_back("field 7/" + id);
        for (const RbBlock& b : s.blocks) {
            bar(s.id, b.id);
            const std::string key = ":" + id + "/" + std::to_string(b.id) + "/0";
            want.push_back("27" + key);  // the select zone, under the block's fields and buttons
            if (b.kind == kRbBlockText) want.push_back("field 8/" + id);
            if (b.kind == kRbBlockFrames || b.kind == kRbBlockAllViews) want.push_back("field 9/" + id);
            for (int op : {28, 29, 8}) want.push_back(std::to_string(op) + key);
        }
        bar(s.id, 0);
    }
    // The top bar is registered after the sheet, so its controls win over parts of the sheet
    // scrolled beneath it. The last four ops run from 4 down to 1.
    want.insert(want.end(),
                {"32:0/0/0", "32:0/0/2", "24:0/0/0", "25:0/0/0", "4:0/0/0", "3:0/0/0", "2:0/0/0", "1:0/0/0"});
    EXPECT_EQ(Registered(editor_), want);

    // A copy, as the next paint refills the list. Comparing the areas themselves goes further than
    // the strings above, which leave out positions.
    const std::vector<RbHitArea> first = editor_.hits;
    PaintAt(1332, 4000);
    EXPECT_EQ(editor_.hits, first) << "the same state registers the same places";
}

// The move and delete buttons of every block stand beside it in the page's margins (the moves one above the
// other at its left, the delete at its right), where they cover none of the page's texts (a table's first
// row among them) and no other block's buttons.
TEST_F(RbEditorViews, TheBlockButtonsStandBesideTheirBlocksOverNoText) {
    const RbPageMap map = RbContinuousLayout(report_, scene_, {});
    const RbPageList pages = RbLayoutPages(report_, scene_, {});
    editor_.SetLayout(&pages, &map);
    PaintAt(1332, 4000);
    // Reads back the texts drawn on the canvas with their bounds, so the buttons can be tested
    // against text that has no hit area of its own.
    const GeClipMap* drawn = GeClipMap::OfSurface(canvas_.Bitmap());
    ASSERT_NE(drawn, nullptr);
    Int32 tables = 0;
    std::vector<const RbHitArea*> all;
    for (const RbSection& section : report_.sections) {
        for (const RbBlock& block : section.blocks) {
            SCOPED_TRACE(block.id);
            tables += block.kind == kRbBlockTable ? 1 : 0;
            const RbHitArea* zone = nullptr;
            std::vector<const RbHitArea*> buttons;
            for (const RbHitArea& hit : editor_.hits) {
                // Insert bars carry a block's id too, so the id alone is not enough and the op
                // decides. Registration order then makes buttons 0, 1 and 2 the move up, the move
                // down and the delete.
                if (hit.block_id != block.id) continue;
                if (hit.op == kRbOpBlockSelect) zone = &hit;
                if (hit.op == kRbOpBlockUp || hit.op == kRbOpBlockDown || hit.op == kRbOpBlockRemove)
                    buttons.push_back(&hit);
            }
            ASSERT_NE(zone, nullptr);
            ASSERT_EQ(buttons.size(), 3u);
            // The select zone reaches 8 past the block at either side; taking that off gives the
            // block's own edges.
            const double block_left = zone->x + 8, block_right = zone->x + zone->w - 8;
            EXPECT_LE(buttons[0]->x + buttons[0]->w, block_left - 8) << "left of the selection bar";
            EXPECT_DOUBLE_EQ(buttons[1]->x, buttons[0]->x);
            EXPECT_DOUBLE_EQ(buttons[1]->y, buttons[0]->y + 23);
            EXPECT_GE(buttons[2]->x, block_right);
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const RbHitArea& b = *buttons[i];
                all.push_back(&b);
                // Texts other than the button's own label stay clear of it.
                for (const ClipMapText& t : drawn->DrawnTexts()) {
                    // Texts that were painted over later are no longer visible, so touching them
                    // does not matter.
                    if (t.covered) continue;
                    const bool inside = t.x1 >= b.x && t.x2 < b.x + b.w && t.y1 >= b.y && t.y2 < b.y + b.h;
                    // A text's x2 and y2 are its last pixels, while a button ends just before x +
                    // w and y + h; hence <= on one side and < on the other. A text wholly inside
                    // is the button's own label and is let through.
                    const bool touches = t.x1 < b.x + b.w && b.x <= t.x2 && t.y1 < b.y + b.h && b.y <= t.y2;
                    EXPECT_TRUE(inside || !touches) << t.text.Utf8();
                }
            }
        }
    }
    EXPECT_GT(tables, 0) << "the demo report holds a table";
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Starting j after i compares each pair once. The strict comparisons allow two buttons to
        // share an edge.
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const RbHitArea& a = *all[i];
            const RbHitArea& b = *all[j];
            EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                << "blocks " << a.block_id << " and " << b.block_id;
        }
    }
}

TEST_F(RbEditorViews, TheEditViewsSheetAndItsBars) {
    // A copy without sections: one pair of bars for adding a section is enough then, and the one
    // at the end stays.
    RbReport empty = report_;
    empty.sections.clear();
    editor_.SetModel(&empty, &scene_, nullptr, nullptr);
    PaintAt(1332, 1212);
    const std::vector<std::string> registered = Registered(editor_);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "32:0/0/1"), 0) << "no bar at the top";
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "32:0/0/2"), 1);
    // The sheet: left = (1332 - 800) / 2 = 266, 24 below the body, at least 792 long.
    EXPECT_EQ(PixelAt(canvas_, 270, 44 + 24 + 780), ToBytes(kRbPageColour));
    // Row 791 is the last of a sheet 792 long and shows its border; two rows further down the
    // body's background begins.
    EXPECT_EQ(PixelAt(canvas_, 266, 44 + 24 + 791), ToBytes(editor_.palette[4]));
    EXPECT_EQ(PixelAt(canvas_, 270, 44 + 24 + 793), ToBytes(editor_.palette[1]));

    // A bar with a section id has the × that ends the forced break; a plain one has none.
    ASSERT_TRUE(canvas_.Begin(600, 200));
    // The painters below are called directly, without Paint, so the canvas has to be handed over
    // and begun first, and the old areas cleared.
    editor_.canvas = &canvas_;
    editor_.hits.clear();
    EXPECT_DOUBLE_EQ(editor_.PaintPageBar(50, 10, 400, 3, 0), 42);
    EXPECT_TRUE(editor_.hits.empty());
    editor_.PaintPageBar(50, 10, 400, 0, 7);
    ASSERT_EQ(editor_.hits.size(), 1u);
    const RbHitArea& cross = editor_.hits[0];
    EXPECT_EQ(cross.op, kRbOpSectionBreak);
    EXPECT_EQ(cross.section_id, 7);
    // The × follows the label: its x is the bar's left, 50, plus the label's width plus 6. That
    // makes it depend on the font, so the test measures the text too.
    EXPECT_DOUBLE_EQ(cross.x, 50 + canvas_.TextWidth("\xE2\xA4\x93 PAGE BREAK", kRbStyleUiBold, 10) + 6);
    EXPECT_DOUBLE_EQ(cross.y, 29);
    EXPECT_DOUBLE_EQ(cross.w, 16);
    canvas_.End();
}

// Where a block continues on a new printed page (a table's rows, rows of frames, a text's lines), the Edit
// view shows a page bar inside the block: one bar for every page after the first. In a text the bar stands
// above the line that begins the page, and a press below it, or on it, puts the caret on that line.
TEST_F(RbEditorViews, APageBarStandsWhereverABlockContinuesOnANewPage) {
    scene_ = testing::Projectors(60, 1920, 1080);
    RbReport report = RbNewReport(scene_);
    // Gives back a reference into the new section. Adding another section may move the ones before
    // it, so the caller must finish with the block before the next add; that is why the text is
    // filled in before the third.
    const auto add = [&](Int32 kind) -> RbBlock& {
        RbSection& section = report.sections.emplace_back();
        section.id = report.next_id++;
        section.title = "Section " + std::to_string(section.id);
        return section.blocks.emplace_back(RbNewBlock(report, kind));
    };
    add(kRbBlockTable).table_kind = kRbTableSurfaces;
    RbBlock& text = add(kRbBlockText);
    // Seventy short lines, each ended by a newline except the last, so the lines depend on the
    // text and not on the width.
    for (int i = 1; i <= 70; ++i) text.text += (i > 1 ? "\n" : "") + ("line " + std::to_string(i));
    add(kRbBlockAllViews).frames_per_row = 3;
    const RbPageList pages = RbLayoutPages(report, scene_, {});
    const RbPageMap map = RbContinuousLayout(report, scene_, {});
    editor_.SetModel(&report, &scene_, nullptr, nullptr);
    editor_.SetLayout(&pages, &map);
    // Fetched again now that no more sections are added, instead of relying on the earlier
    // reference.
    const RbBlock& text_block = report.sections[1].blocks[0];
    for (const RbSection& section : report.sections) {
        EXPECT_FALSE(map.PagesInBlock(section.blocks[0].id).empty())
            << "a block that continues on a new page";
    }

    const double s = 0.5;
    // The first paint finds out how long the content is at this scale; the second is made high
    // enough to show it whole, as the bars are counted from pixels.
    PaintAt(1332, 400, s);
    PaintAt(1332, static_cast<Int32>(editor_.content_height[0]) + 100, s);
    // The bars' bands cross the sheet's left margin, which is paper elsewhere: runs of the band's colour
    // down that column no longer than a band (the window's background above and below the sheet is longer).
    const Int32 column = static_cast<Int32>((1332 - 800 * s) / 2 + 5 * s);
    const Bytes band = ToBytes(editor_.palette[1]);
    std::size_t bands = 0;
    Int32 run = 0;
    // Runs one row past the bitmap on purpose: the extra step ends a run that reaches the last
    // row. A run counts as a band up to 18 * 0.5 = 9 rows.
    for (Int32 y = 44; y <= canvas_.Bitmap()->GetBh(); ++y) {
        if (y < canvas_.Bitmap()->GetBh() && PixelAt(canvas_, column, y) == band) {
            ++run;
            continue;
        }
        bands += run > 0 && run <= 18 * s ? 1 : 0;
        run = 0;
    }
    EXPECT_EQ(bands, pages.size() - 1);

    // The text's bars, each above the line whose text begins a page.
    const RbFieldRef field{kRbFieldBlockText, report.sections[1].id, text_block.id};
    // The width of 1000 is far more than these lines need, so the breaks are those of the
    // newlines, whatever the scale.
    const std::vector<RbLineSpan> lines = WrapLines(canvas_, text_block.text, 1000, kRbStyleUi, 10.5);
    const std::vector<RbPageInBlock> starts = map.PagesInBlock(text_block.id);
    const std::vector<RbTextPageBar> bars = editor_.TextPageBars(field, text_block.text, lines);
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(bars.size(), starts.size());
    for (std::size_t j = 0; j < bars.size(); ++j) {
        // In a text block the element that begins a page is a line's index, so it can be compared
        // with the bar's line directly.
        EXPECT_EQ(bars[j].line, starts[j].element);
        EXPECT_EQ(bars[j].page, starts[j].page);
    }
    const auto area = std::find_if(editor_.hits.begin(), editor_.hits.end(),
                                   [&](const RbHitArea& hit) { return hit.field == field; });
    ASSERT_NE(area, editor_.hits.end());
    const double g = RbLineBox(10.5, s);
    const std::size_t line = bars[0].line;
    // One unit of border, scaled, then the line boxes above the bar. The first bar is used, so no
    // earlier bar shifts the sum.
    const double bar_top = area->y + s + g * static_cast<double>(line);
    // Ends the edit first, so that each press starts afresh, and ends the drag the press began.
    // The line is the last one that starts at or before the caret.
    const auto caret_line = [&](double y) {
        editor_.EndEdit();
        editor_.OnMouse(area->x + 10, y, false);
        editor_.EndDrag();
        EXPECT_EQ(editor_.edit_field, field);
        std::size_t at = 0;
        while (at + 1 < lines.size() && lines[at + 1].begin <= editor_.caret) ++at;
        return at;
    };
    EXPECT_EQ(caret_line(bar_top - g / 2), line - 1);
    // The bar is 42 * 0.5 = 21 high and takes up room between two lines, so the line for a press
    // below it is found after taking the bar off. The four presses go from half a line above the
    // bar to one and a half lines below it.
    EXPECT_EQ(caret_line(bar_top + 42 * s / 2), line);
    EXPECT_EQ(caret_line(bar_top + 42 * s + g / 2), line);
    EXPECT_EQ(caret_line(bar_top + 42 * s + g * 1.5), line + 1);
    editor_.EndEdit();
}

TEST(RbEditorTexts, TopBarAndSectionTexts) {
    RbSceneData scene;
    EXPECT_EQ(RbSubtitle(scene), "UNTITLED \xC2\xB7 DATABASE UNKNOWN");
    scene.document_name = "Salle \xC3\xA9t\xC3\xA9.json";
    scene.database_version = "1.10";
    // Just the ASCII letters are raised; the bytes of é pass through unchanged, so the UTF-8 stays
    // whole.
    EXPECT_EQ(RbSubtitle(scene), "SALLE \xC3\xA9T\xC3\xA9.JSON \xC2\xB7 DATABASE V1.10");
    EXPECT_EQ(RbPagesTabLabel(0), "Pages \xC2\xB7 0");
    EXPECT_EQ(RbSectionBadge(0), "0 SECTIONS");
    EXPECT_EQ(RbSectionNumber(0), "01");
    // The argument counts from 0 and the text from 1, with a leading zero below ten. Three digits
    // are not cut.
    EXPECT_EQ(RbSectionNumber(8), "09");
    EXPECT_EQ(RbSectionNumber(9), "10");
    EXPECT_EQ(RbSectionNumber(122), "123");
}

TEST_F(RbEditorViews, ANarrowWindowDropsTheSubtitleAndKeepsTheButtons) {
    // Distances from the right edge, so that positions at two window widths can be compared: the
    // buttons are expected to keep to that edge.
    auto actions = [&] {
        std::vector<double> from_right;
        for (const RbHitArea& hit : editor_.hits) {
            if (hit.op >= kRbOpDemo && hit.op <= kRbOpExport)
                from_right.push_back(editor_.view_width - hit.x);
        }
        return from_right;
    };
    PaintAt(1332, 300);
    const std::vector<double> wide = actions();
    ASSERT_EQ(wide.size(), 4u);
    RbCanvas other;
    // Painting twice with different document names shows whether the subtitle is there: if it is,
    // the top bar's pixels differ. The areas are read after the first of the two paints.
    for (Int32 width : {1332, 560}) {
        scene_.document_name = "hall";
        PaintAt(width, 300);
        const std::vector<double> narrow = actions();
        ASSERT_EQ(narrow.size(), wide.size());
        for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_NEAR(narrow[i], wide[i], 1e-9) << width;
        ASSERT_TRUE(other.Begin(width, 300));
        scene_.document_name = "another name";
        editor_.Paint(other, width, 300, 1.0);
        other.End();
        const Int32 differ = Differences(canvas_, other, 0, 0, width, 43);
        if (width == 1332) {
            EXPECT_GT(differ, 0) << "the subtitle shows";
        } else {
            EXPECT_EQ(differ, 0) << "no subtitle once the badge reaches the switch";
        }
    }
}

TEST_F(RbEditorViews, SectionHeadsOnANewPageAndEmptySections) {
    RbReport report;
    report.sections.resize(2);
    report.sections[0].id = 4;
    report.sections[0].new_page = true;
    report.sections[1].id = 5;
    editor_.SetModel(&report, &scene_, nullptr, nullptr);  // no page map: the page bar shows page 0
    // Puts the pointer in the top bar, away from the sections, as hovering would take away the
    // fading checked below.
    editor_.mouse_x = editor_.mouse_y = 5;
    PaintAt(1332, 1212);
    const std::vector<std::string> registered = Registered(editor_);
    const auto at = [&](const std::string& s) { return std::find(registered.begin(), registered.end(), s); };
    ASSERT_NE(at("26:4/0/0"), registered.end());
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "26:4/0/0"), 2)
        << "the bar's × and the button";
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "26:5/0/0"), 1);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "9:5/0/0"), 1)
        << "the empty section's one bar";

    // The new-page section's ⤓ is filled and its ↑ not faded; the other section's buttons are.
    std::vector<const RbHitArea*> breaks = HitsWithOp(kRbOpSectionBreak);
    std::vector<const RbHitArea*> ups = HitsWithOp(kRbOpSectionUp);
    // Three break controls in order of registration: the page bar's ×, section 4's button and
    // section 5's button. Index 1 is therefore the button of the section with the break.
    ASSERT_EQ(breaks.size(), 3u);
    ASSERT_EQ(ups.size(), 2u);
    auto pixel = [&](const RbHitArea* hit, double dx, double dy) {
        return PixelAt(canvas_, static_cast<Int32>(hit->x + dx), static_cast<Int32>(hit->y + dy));
    };
    // Two in from the corner is the fill, while an offset of 0 lands on the left border; the first
    // check reads the one, the next two the other.
    EXPECT_EQ(pixel(breaks[1], 2, 2), ToBytes(editor_.palette[16]));
    EXPECT_EQ(pixel(ups[0], 0, 10), ToBytes(editor_.palette[4]));
    EXPECT_EQ(pixel(ups[1], 0, 10), ToBytes(Faded(editor_.palette[4])));

    // The header's × stands right of every cover field.
    const auto remove = HitsWithOp(kRbOpHeaderRemove);
    ASSERT_EQ(remove.size(), 1u);
    for (const RbHitArea& hit : editor_.hits) {
        // Limits the check to the cover's fields, whose kinds run up to kRbFieldSummary; section
        // titles and block texts come after them.
        if (hit.kind == kRbHitTextField && hit.field.kind <= kRbFieldSummary) {
            EXPECT_LE(hit.x + hit.w, remove[0]->x) << hit.field.kind;
        }
    }
}

}  // namespace
}  // namespace cinema
