/*
 * Drives the throw ratio scale gadget the way a user would, with mouse, keyboard, clipboard and
 * focus, and checks its pixels, its texts and the actions it sends. A test adds a projector, opens
 * the panel and feeds events to the drawing area; a changed ratio goes out as an attribute action
 * and is read back from the projector. Drawing matters to input as well, since the caret positions
 * used for clicks in the field are kept from the last drawing. Some tests bypass the projector and
 * hand a datum straight to the gui, to choose axis, bands and width freely.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "gadget_panel_fixture.h"
#include "host/events.h"
#include "resources/drawing_kit.h"
#include "ui/gui/gadget_drawing.h"

namespace cinema {
namespace {

using testing::ProjectorValues;
using testing::SampleTrScale;

// The channels come back as 0 to 255, so expected colours must pass through Bytes first or be
// written as byte values.
Vector PixelAt(const GeUserArea& area, Int32 x, Int32 y) {
    Int32 r, g, b;
    area.GetBitmap().GetPixel(x, y, r, g, b);
    return Vector(r, g, b);
}

// Rounds each channel from 0..1 to the nearest byte: 0.45 gives 114.75 and so 115, 0.8 gives 204.
Vector Bytes(const Vector& c) {
    return Vector(std::lround(c.x * 255.0), std::lround(c.y * 255.0), std::lround(c.z * 255.0));
}

// Holds the gadget under test, the projector it edits and the panel's offset. Mouse events take
// their y in the manager's coordinates, while the tests think in rows of the area, so top_ has to
// be set before any press.
class TrScalePanel : public testing::GadgetPanelTest {
protected:
    void Open(const TrScaleData& scale = SampleTrScale()) {
        ProjectorValues v;
        v.scale = scale;
        projector_ = AddProjector(v);
        OpenShown();
    }
    // Shows the projectors that are already in the document. The redraw fills the drawn texts, and
    // the clearing lets the tests count actions from zero.
    void OpenShown() {
        gui_ = Show<TrScaleCustomGui>(testing::kTrScaleParameter);
        ASSERT_NE(gui_, nullptr);
        for (std::size_t i = 0; i < manager_->PanelCount(); ++i) {
            if (manager_->Gui(i) == gui_) top_ = manager_->PanelTop(i);
        }
        ASSERT_TRUE(Area().RedrawArea());
        manager_->ClearActions();
    }
    // Shows the datum alone in an area of the width.
    void ShowDatum(const TrScaleData& data, Int32 width) {
        TriState<GeData> value;
        value.Add(GeData(kTrScaleDataTypeId, data));
        ASSERT_TRUE(gui_->SetData(value));
        ASSERT_TRUE(Area().SetSize(width, 72));
        ASSERT_TRUE(Area().RedrawArea());
    }
    TrScaleUserArea& Area() { return gui_->UserArea(); }
    Int32 W() { return Area().GetWidth(); }
    // Takes y relative to the area and adds the panel's top. Points in scripted pointer paths and
    // cursor queries do not pass through here, so the tests add top_ to those themselves.
    bool Press(Int32 x, Int32 y, bool double_click = false, Int32 qualifiers = 0) {
        return Area().InputEvent(MakeMouseEvent(x, top_ + y, double_click, qualifiers));
    }
    bool Key(Int32 key, const std::string& typed = std::string(), Int32 qualifiers = 0) {
        return Area().InputEvent(MakeKeyEvent(key, qualifiers, String(typed)));
    }
    // Each character is sent as its own key event, with both key code and text, so the field
    // filters them one by one as in real typing.
    void Type(const std::string& text) {
        for (const char c : text) Key(c, std::string(1, c));
    }
    void ClickField() { ASSERT_TRUE(Press(W() - 40, 10)); }
    // Reads the projector's parameter rather than the gui's own copy, which proves that a ratio
    // has reached the object. With several projectors it reads only the one in projector_.
    TrScaleData Stored() const {
        return ValueOf<TrScaleData>(projector_, testing::kTrScaleParameter, kTrScaleDataTypeId);
    }
    // Graduation labels are told apart from the other texts by their row, y 55. The pointers refer
    // to the area's list of drawn texts, so fetch them again after a redraw.
    std::vector<const DrawnText*> GraduationLabels() {
        std::vector<const DrawnText*> labels;
        for (const DrawnText& t : Area().DrawnTexts()) {
            if (t.y == 55) labels.push_back(&t);
        }
        return labels;
    }

    TrScaleCustomGui* gui_ = nullptr;
    BaseObject* projector_ = nullptr;
    Int32 top_ = 0;
};

TEST_F(TrScalePanel, LogarithmicMapping) {
    Open();
    TrScaleData d = SampleTrScale();
    d.axis_min = 0.5;
    d.axis_max = 2.0;
    d.throw_ratio = 1.0;
    // At a width of 170 the scale runs from x 10 to 160. Ratio 1.0 is the logarithmic middle of
    // 0.5 to 2.0, hence 10 + 0.5 * 150 = 85.
    ShowDatum(d, 170);
    struct Case {
        double ratio;
        Int32 x;
    };
    // Ratios beyond the axis stop at its ends, and a negative ratio or NaN goes to the left end,
    // where no logarithm could place it.
    for (const Case& c : {Case{1.0, 85}, Case{0.5, 10}, Case{2.0, 160}, Case{0.1, 10}, Case{5.0, 160},
                          Case{-1.0, 10}, Case{std::nan(""), 10}}) {
        EXPECT_EQ(Area().RatioToX(c.ratio), c.x) << c.ratio;
    }
    EXPECT_NEAR(Area().XToRatio(85), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(Area().XToRatio(-50), 0.5);
    EXPECT_DOUBLE_EQ(Area().XToRatio(500), 2.0);
    // Each pixel must survive the way to a ratio and back. The tiny factor makes up for rounding
    // in the logarithms, which could otherwise leave a ratio a hair short of its pixel.
    for (Int32 x = 10; x <= 160; ++x) EXPECT_EQ(Area().RatioToX(Area().XToRatio(x) * (1 + 1e-12)), x);
    // A ratio beyond the axis puts the marker at the end of the scale.
    d.throw_ratio = 7.0;
    ShowDatum(d, 170);
    // The marker is two pixels wide and ends at its x: 159 and 160 are white, 161 is not.
    EXPECT_EQ(PixelAt(Area(), 160, 30), Vector(255, 255, 255));
    EXPECT_EQ(PixelAt(Area(), 159, 30), Vector(255, 255, 255));
    EXPECT_NE(PixelAt(Area(), 161, 30), Vector(255, 255, 255));
}

TEST_F(TrScalePanel, BandsFramesAndGreying) {
    Open();
    TrScaleData d = SampleTrScale();
    ShowDatum(d, 380);
    GadgetPalette p;
    p.Fill(&Area());
    // The narrow band is two pixels wide, ending at its x.
    const Int32 narrow = Area().RatioToX(2.75);
    // Both ends of the band fall on one pixel, so without a minimum width there would be nothing
    // to see.
    ASSERT_EQ(Area().RatioToX(2.751), narrow);
    const Vector narrow_colour = Bytes(Vector(0.9, 0.8, 0.3));
    EXPECT_EQ(PixelAt(Area(), narrow - 1, 38), narrow_colour);
    EXPECT_EQ(PixelAt(Area(), narrow, 38), narrow_colour);
    EXPECT_NE(PixelAt(Area(), narrow + 1, 38), narrow_colour);
    EXPECT_NE(PixelAt(Area(), narrow - 2, 38), narrow_colour);
    // The active band (1.2 to 1.8) is framed one pixel outside, from y 31 to 50, in white.
    const Int32 xl = Area().RatioToX(1.2), xh = Area().RatioToX(1.8);
    EXPECT_EQ(PixelAt(Area(), xl - 1, 40), Vector(255, 255, 255));
    EXPECT_EQ(PixelAt(Area(), xh, 40), Vector(255, 255, 255));
    // Samples are taken 10 pixels right of the band's middle to keep clear of the marker, which
    // stands at 1.45, close to that middle.
    EXPECT_EQ(PixelAt(Area(), (xl + xh) / 2 + 10, 31), Vector(255, 255, 255));
    EXPECT_EQ(PixelAt(Area(), (xl + xh) / 2 + 10, 50), Vector(255, 255, 255));
    EXPECT_EQ(PixelAt(Area(), (xl + xh) / 2 + 10, 38), Bytes(Vector(0.45, 0.8, 0.45)));

    // An active band under 6 pixels gets an 8-pixel frame centred on it.
    d.bands[1].flag = 0;
    d.bands[3].flag = 1;
    ShowDatum(d, 380);
    // Both ends map to the same x, so the centre is that x; the frame then covers c - 4 to c + 3,
    // which is 8 pixels.
    const Int32 c = (narrow + narrow) / 2;
    EXPECT_EQ(PixelAt(Area(), c - 4, 40), Vector(255, 255, 255));
    EXPECT_EQ(PixelAt(Area(), c + 3, 40), Vector(255, 255, 255));
    EXPECT_EQ(PixelAt(Area(), c + 1, 31), Vector(255, 255, 255));
    EXPECT_NE(PixelAt(Area(), c - 5, 40), Vector(255, 255, 255));
    // The flag has moved to another band, so the frame of the band that had it must be gone.
    EXPECT_NE(PixelAt(Area(), xl - 1, 40), Vector(255, 255, 255));

    // One band: light blue and never framed.
    d.band_count = 1;
    // The flag is set on purpose, to show that a lone band stays unframed even when it is the
    // active one.
    d.bands[0].flag = 1;
    ShowDatum(d, 380);
    const Int32 x0 = Area().RatioToX(0.85), x1 = Area().RatioToX(1.05);
    EXPECT_EQ(PixelAt(Area(), (x0 + x1) / 2, 40), Bytes(Vector(0.64, 0.79, 0.94)));
    EXPECT_NE(PixelAt(Area(), x0 - 1, 40), Vector(255, 255, 255));
    EXPECT_NE(PixelAt(Area(), xl + 3, 40),
              Bytes(Vector(0.45, 0.8, 0.45)));  // bands past the count: not drawn

    // Read-only: greyed band, dim marker.
    d.band_count = 4;
    d.editable = 0;
    ShowDatum(d, 380);
    const Vector g(0.45, 0.8, 0.45);
    // Greying keeps 15 percent of the colour and fills the rest with its luminance, here 0.135 +
    // 0.472 + 0.0495 = 0.6565, so the band keeps its brightness while losing most of its hue.
    const double luminance = 0.3 * g.x + 0.59 * g.y + 0.11 * g.z;
    EXPECT_EQ(PixelAt(Area(), (xl + xh) / 2 + 10, 38), Bytes(g * 0.15 + Vector(luminance) * 0.85));
    EXPECT_EQ(PixelAt(Area(), Area().RatioToX(d.throw_ratio), 30), Bytes(p.Mix(0.45, 0.55)));
    // Bands with both ends at or below 0 are not drawn.
    d.bands[0] = {0.0, -1.0, 1.0, 0.0, 0.0, 0};
    d.editable = 1;
    ShowDatum(d, 380);
    EXPECT_NE(PixelAt(Area(), 10, 38), Vector(255, 0, 0));
}

TEST_F(TrScalePanel, TextsOfTheScale) {
    Open();
    const auto texts = Texts(Area());
    for (const char* t : {"Throw Ratio", "1.450", "L10 Standard zoom"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    }
    // The graduation of 0.5 to 2.0 (logarithmic): both ends labelled, powers of ten bright.
    TrScaleData d = SampleTrScale();
    d.axis_min = 0.5;
    d.axis_max = 2.0;
    ShowDatum(d, 380);
    GadgetPalette p;
    p.Fill(&Area());
    std::vector<std::string> labels;
    for (const DrawnText* t : GraduationLabels()) labels.push_back(t->text.Utf8());
    EXPECT_EQ(labels, (std::vector<std::string>{"0.50", "0.70", "1.0", "2.0"}));
    // Label 2 is "1.0", a power of ten and therefore bright; "0.70" before it takes the dimmer
    // mix.
    EXPECT_EQ(GraduationLabels()[2]->colour, p.Mix(0.05, 0.95));
    EXPECT_EQ(GraduationLabels()[1]->colour, p.Mix(0.62, 0.38));
    // The width must be measured in the font the graduation is drawn in, or the expected x would
    // be wrong.
    Area().DrawSetFont(FONT_CAPTION);
    const Int32 last_width = TextWidth(&Area(), "2.0");
    // The last label is centred on the end of the scale, 380 - 10 = 370, unless that would run
    // past the area; then it is moved left until it just fits.
    EXPECT_EQ(GraduationLabels().back()->x, std::min(370 - last_width / 2, 380 - last_width));
    // A narrow span: evenly spaced ticks, the ends with one more decimal, trimmed.
    d.axis_min = 1.2;
    d.axis_max = 2.4;
    ShowDatum(d, 380);
    labels.clear();
    for (const DrawnText* t : GraduationLabels()) labels.push_back(t->text.Utf8());
    EXPECT_EQ(labels, (std::vector<std::string>{"1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.4"}));

    // A label that fills its 64 bytes is read no further.
    std::memset(d.label, 'A', sizeof(d.label));
    ShowDatum(d, 2000);
    const auto wide = Texts(Area());
    EXPECT_NE(std::find(wide.begin(), wide.end(), std::string(64, 'A')), wide.end());
    // Read-only: the ratio without a box.
    d.editable = 0;
    d.label[0] = '\0';
    ShowDatum(d, 380);
    const auto read_only = Area().DrawnTexts();
    const auto ratio = std::find_if(read_only.begin(), read_only.end(),
                                    [](const DrawnText& t) { return t.text.Utf8() == "1.450"; });
    ASSERT_NE(ratio, read_only.end());
    EXPECT_FALSE(ratio->transparent);
    EXPECT_EQ(ratio->colour, p.Mix(0.62, 0.38));
}

TEST_F(TrScalePanel, TypedRatios) {
    struct Case {
        std::string typed;
        bool sent;
        double ratio;
    };
    // Comma and point both separate decimals, and a second separator or a minus sign is dropped
    // while typing: "2.,5" gives 2.5 and "-2" gives 2. Ratios of 9 and 0.1 are clamped to the
    // axis, 3.0 and 0.8, while "0" and "abc" are refused and send nothing.
    for (const Case& c :
         {Case{"2,5", true, 2.5}, Case{"0", false, 1.45}, Case{"abc", false, 1.45}, Case{"9", true, 3.0},
          Case{"0.1", true, 0.8}, Case{"2.,5", true, 2.5}, Case{"-2", true, 2.0}}) {
        // A new document for each case lets every one start from the sample ratio 1.45, not from
        // the result of the case before.
        NewDocument();
        Open();
        ClickField();
        ASSERT_TRUE(Area().edit.active);
        EXPECT_EQ(Area().edit.text, "1.450");
        Key(kKeyEnd);
        Key(kKeyHome, "", QUALIFIER_SHIFT);  // everything selected again
        Type(c.typed);
        ASSERT_TRUE(Key(kKeyEnter));
        EXPECT_FALSE(Area().edit.active);
        ASSERT_EQ(manager_->Actions().size(), c.sent ? 1u : 0u) << c.typed;
        if (c.sent) {
            EXPECT_EQ(manager_->Actions()[0].in_drag, 0);
        }
        EXPECT_DOUBLE_EQ(Stored().throw_ratio, c.ratio) << c.typed;
    }
}

TEST_F(TrScalePanel, ClipboardCopyCutAndPaste) {
    Open();
    ClickField();
    Key(kKeyEnd);
    Key(kKeyHome, "", QUALIFIER_SHIFT);
    ASSERT_TRUE(Key('c', "c", QUALIFIER_CTRL));
    String clip;
    ASSERT_TRUE(GetStringFromClipboard(clip));
    EXPECT_EQ(clip.Utf8(), "1.450");
    EXPECT_EQ(Area().edit.text, "1.450");
    // Shortcuts work with either letter case, so upper and lower case keys are mixed in this test.
    Key('X', "X", QUALIFIER_CTRL);
    EXPECT_EQ(Area().edit.text, "");

    // Digits and the first separator pass, at most 16 bytes.
    CopyStringToClipboard(String("a1,2.3b4567890123456789"));
    Key('v', "v", QUALIFIER_CTRL);
    EXPECT_EQ(Area().edit.text, "1,23456789012345");
    // With a separator outside the selection, none is pasted.
    CopyStringToClipboard(String("7.5"));
    // The point is dropped because the text already has a comma, so "75" is added. The text is now
    // 18 bytes long: the limit of 16 holds for the pasted piece, not for the whole field.
    Key('V', "V", QUALIFIER_CTRL);
    EXPECT_EQ(Area().edit.text, "1,2345678901234575");
    // With everything selected the old comma is about to be replaced, so the pasted point may
    // stay.
    Key('a', "a", QUALIFIER_CTRL);
    Key('v', "v", QUALIFIER_CTRL);
    EXPECT_EQ(Area().edit.text, "7.5");
    // Nothing to paste changes nothing.
    ClearClipboard();
    Key('v', "v", QUALIFIER_CTRL);
    EXPECT_EQ(Area().edit.text, "7.5");
    Key(kKeyEnter);
    EXPECT_DOUBLE_EQ(Stored().throw_ratio, 3.0);  // clamped to the axis
}

TEST_F(TrScalePanel, DragFromEndToEnd) {
    Open();
    const Int32 y = top_ + 40;
    // The path visits x 100 twice and ends with a release at the last position. Four distinct
    // positions give four drag actions, the repeated one gives none, and the release adds a final
    // action outside the drag: five in all.
    ScriptPointerPath({{10, y}, {100, y}, {100, y}, {200, y}, {W() - 10, y}, {W() - 10, y, false}});
    ASSERT_TRUE(Press(10, 40));
    const auto& actions = manager_->Actions();
    ASSERT_EQ(actions.size(), 5u);
    for (std::size_t i = 0; i + 1 < actions.size(); ++i) EXPECT_EQ(actions[i].in_drag, 1) << i;
    EXPECT_EQ(actions.back().in_drag, 0);
    const auto ratio = [](const AttributeAction& a) {
        return GetCustomRecord<TrScaleData>(a.value, kTrScaleDataTypeId)->throw_ratio;
    };
    EXPECT_DOUBLE_EQ(ratio(actions[0]), 0.8);
    EXPECT_DOUBLE_EQ(ratio(actions.back()), 3.0);
    EXPECT_DOUBLE_EQ(Stored().throw_ratio, 3.0);
    // A press outside the band rows and the field is not used.
    EXPECT_FALSE(Press(100, 60));
    EXPECT_FALSE(Press(100, 27));
}

TEST_F(TrScalePanel, EditingByMouse) {
    Open();
    // A double click on the scale begins an edit; a double click in the field selects everything.
    ASSERT_TRUE(Press(100, 40, true));
    ASSERT_TRUE(Area().edit.active);
    EXPECT_TRUE(Area().HasFocus());
    EXPECT_TRUE(manager_->Actions().empty());
    ASSERT_FALSE(Area().caretX.empty());
    // A copy is kept because the area's own list is cleared further down and rebuilt by drawing.
    // It holds one x per caret position, so the five characters of "1.450" give indices 0 to 5.
    const std::vector<Int32> caret_x = Area().caretX;
    EXPECT_EQ(caret_x.back(), W() - 16);
    ASSERT_TRUE(Press(caret_x[2], 10));
    EXPECT_EQ(std::make_pair(Area().edit.caret, Area().edit.anchor), std::make_pair(2, 2));
    // Shift keeps the anchor at 2 and moves only the caret. The click one pixel to the right still
    // snaps to position 4.
    ASSERT_TRUE(Press(caret_x[4] + 1, 10, false, QUALIFIER_SHIFT));
    EXPECT_EQ(std::make_pair(Area().edit.caret, Area().edit.anchor), std::make_pair(4, 2));
    ASSERT_TRUE(Press(caret_x[0], 10, true));
    EXPECT_EQ(std::make_pair(Area().edit.caret, Area().edit.anchor), std::make_pair(5, 0));
    // A press placed before the field was drawn waits for the drawing.
    Area().caretX.clear();
    // With no caret positions to compare with, the click is held in pendingClickX; once the field
    // is drawn it is resolved and the value goes back to -1.
    ASSERT_TRUE(Press(caret_x[1], 10));
    EXPECT_EQ(Area().pendingClickX, -1);
    EXPECT_EQ(std::make_pair(Area().edit.caret, Area().edit.anchor), std::make_pair(1, 1));
    // Dragging in the field moves the caret with the anchor fixed.
    ScriptPointerPath({{caret_x[3], top_ + 10}, {caret_x[3], top_ + 10, false}});
    ASSERT_TRUE(Press(caret_x[5], 10));
    EXPECT_EQ(std::make_pair(Area().edit.caret, Area().edit.anchor), std::make_pair(3, 5));
    // A press elsewhere commits (the text is unchanged: nothing is sent) and is then handled.
    ScriptPointerPath({{120, top_ + 40, false}});
    ASSERT_TRUE(Press(120, 40));
    EXPECT_FALSE(Area().edit.active);
    // Both actions come from the press on the scale, one during the drag and one at its release;
    // the commit of the unchanged text adds none.
    ASSERT_EQ(manager_->Actions().size(), 2u);
}

TEST_F(TrScalePanel, CaretBlinksAndFocusLossCommits) {
    Open();
    ClickField();
    // End drops the initial selection, so Backspace removes just the final 0 instead of the whole
    // text.
    Key(kKeyEnd);
    Key(kKeyBackspace);
    Type("2");
    EXPECT_EQ(Area().edit.text, "1.452");
    // The caret stays visible for seven ticks and turns off on the eighth. A key press shows it
    // again and restarts the count, so it does not vanish while someone is typing.
    Tick(7);
    EXPECT_TRUE(Area().caretVisible);
    Tick(1);
    EXPECT_FALSE(Area().caretVisible);
    Key(kKeyLeft);
    EXPECT_TRUE(Area().caretVisible);
    EXPECT_EQ(Area().blinkCount, 0);
    // Losing focus does not commit at once; the next timer tick notices it, ends the edit and
    // sends the ratio.
    GeUserArea::SetKeyboardFocus(nullptr);
    Tick(1);
    EXPECT_FALSE(Area().edit.active);
    ASSERT_EQ(manager_->Actions().size(), 1u);
    EXPECT_DOUBLE_EQ(Stored().throw_ratio, 1.452);
}

TEST_F(TrScalePanel, SeveralScalesShowMixed) {
    AddProjector({});
    ProjectorValues other;
    other.scale.throw_ratio = 2.0;
    projector_ = AddProjector(other);
    // Calls OpenShown and not Open, which would add a third projector.
    OpenShown();
    EXPECT_TRUE(gui_->Several());
    const auto texts = Texts(Area());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Mixed"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "L10 Standard zoom"), texts.end());
    EXPECT_TRUE(GraduationLabels().empty());
    // Presses on the scale are not used, a drag update is ignored, the cursor stays.
    EXPECT_FALSE(Press(100, 40));
    // A drag update has no common starting value here, so it must not overwrite the differing
    // ratios.
    gui_->SetValue(1.0, true);
    EXPECT_TRUE(manager_->Actions().empty());
    BaseContainer result;
    EXPECT_EQ(Area().Message(MakeCursorRequest(100, top_ + 40), result), 0);
    // A typed ratio, begun on an empty text, is sent once and leaves the several state.
    ClickField();
    // Differing ratios have no single text to offer, so the edit starts empty.
    EXPECT_EQ(Area().edit.text, "");
    Type("2.6");
    Key(kKeyEnter);
    ASSERT_EQ(manager_->Actions().size(), 1u);
    EXPECT_EQ(manager_->Actions()[0].in_drag, 0);
    EXPECT_FALSE(gui_->Several());
    EXPECT_DOUBLE_EQ(Stored().throw_ratio, 2.6);
    // After the events are processed the gui has had the chance to read the projectors again; it
    // must not fall back to the mixed state.
    manager_->ProcessEvents();
    EXPECT_FALSE(gui_->Several());
}

TEST_F(TrScalePanel, ReadOnlyScaleIgnoresClicks) {
    TrScaleData d = SampleTrScale();
    d.editable = 0;
    Open(d);
    EXPECT_FALSE(Press(W() - 40, 10));
    EXPECT_FALSE(Press(100, 40));
    EXPECT_FALSE(Press(100, 40, true));
    EXPECT_FALSE(Area().edit.active);
    EXPECT_TRUE(manager_->Actions().empty());
    // The hand shows that the arrow for dragging is not offered over a scale that cannot be
    // changed.
    EXPECT_EQ(manager_->Cursor(100, top_ + 40), MOUSE_POINT_HAND);
}

TEST_F(TrScalePanel, CursorOverTheBandOfAnEditableScale) {
    Open();
    // Rows 28 to 54 are the draggable ones, both included; the neighbours 27 and 55 check the
    // edges.
    EXPECT_EQ(manager_->Cursor(100, top_ + 28), MOUSE_ARROW_H);
    EXPECT_EQ(manager_->Cursor(100, top_ + 54), MOUSE_ARROW_H);
    EXPECT_EQ(manager_->Cursor(100, top_ + 27), MOUSE_POINT_HAND);
    EXPECT_EQ(manager_->Cursor(100, top_ + 55), MOUSE_POINT_HAND);
    ClickField();
    // While the field is being edited the band no longer offers the drag arrow, even in the middle
    // of its rows.
    EXPECT_EQ(manager_->Cursor(100, top_ + 40), MOUSE_POINT_HAND);
}

TEST_F(TrScalePanel, TheGuiFloorsTheRatio) {
    Open();
    // SetValue raises the ratio to 0.001 but does not clamp it to the axis, as 0.001 is far below
    // the axis start of 0.8. Typed and dragged ratios are held to the axis before they get here.
    gui_->SetValue(-3.0, false);
    gui_->SetValue(0.0, true);
    ASSERT_EQ(manager_->Actions().size(), 2u);
    EXPECT_DOUBLE_EQ(
        GetCustomRecord<TrScaleData>(manager_->Actions()[0].value, kTrScaleDataTypeId)->throw_ratio, 0.001);
    EXPECT_EQ(manager_->Actions()[1].in_drag, 1);
    EXPECT_DOUBLE_EQ(gui_->Datum().throw_ratio, 0.001);
}

TEST_F(TrScalePanel, DecimalCommaLocaleStillReadsAndShowsPoints) {
    Open();
    // Under such a locale the C library prints and parses decimals with a comma, so "1.450" could
    // come out as "1,450" and parsing could stop at the point. The test is skipped where no such
    // locale is installed.
    common_ketra::ScopedDecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine";
    // The panel was drawn before the locale changed, so it has to be drawn again for the texts to
    // prove anything.
    ASSERT_TRUE(Area().RedrawArea());
    const auto texts = Texts(Area());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1.450"), texts.end());
    ClickField();
    EXPECT_EQ(Area().edit.text, "1.450");
    Key(kKeyEnd);
    Key(kKeyHome, "", QUALIFIER_SHIFT);
    Type("2,5");
    Key(kKeyEnter);
    EXPECT_DOUBLE_EQ(Stored().throw_ratio, 2.5);
}

}  // namespace
}  // namespace cinema
