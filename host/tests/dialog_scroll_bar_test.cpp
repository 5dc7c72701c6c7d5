// A scroll group's bar: shown while the content is taller than the group, its thumb the visible share of the
// track; the wheel, the thumb's drag and a press on the track move the content, from the host and from a
// dialog script.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "halyx_build_paths.h"
#include "host/bitmap.h"
#include "host/clip_map.h"
#include "host/dialog.h"
#include "host/dialog_script.h"
#include "host/interface_colours.h"
#include "host/user_area.h"
#include "scripted_steps.h"

namespace cinema {
namespace {

constexpr Int32 kDialogId = 1069549;
constexpr Int32 kSheet = 1002;
constexpr Int32 kArea = 1040;
constexpr Int32 kBelow = 1031;

// A swatch of `height` pixels, red over its top half and blue below; it takes no input.
class SwatchArea : public GeUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override {
        width = 200;
        height = this->height;
        return true;
    }
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        SetPen(Vector(1.0, 0.0, 0.0));
        FillRectangle(0, 0, GetWidth() - 1, GetHeight() / 2 - 1);
        SetPen(Vector(0.0, 0.0, 1.0));
        FillRectangle(0, GetHeight() / 2, GetWidth() - 1, GetHeight() - 1);
    }
    Int32 height = 200;
};

// A scroll group of 60 pixels over the swatch, and a text below it.
class SheetDialog : public GeDialog {
public:
    bool CreateLayout() override {
        ScrollGroupBegin(kSheet, BFH_SCALEFIT | BFV_SCALEFIT, SCROLLGROUP_VERT | SCROLLGROUP_AUTOVERT, 0, 60);
        AddUserArea(kArea, BFH_SCALEFIT);
        AttachUserArea(area, kArea, 0);
        GroupEnd();
        AddStaticText(kBelow, BFH_SCALEFIT, 0, 0, String("below"), BORDER_NONE);
        return true;
    }
    SwatchArea area;
};

class DialogScrollBar : public OpenWindowTest<SheetDialog, kDialogId, 300, 0> {
protected:
    // Three lines of the dialog font: a wheel notch.
    static Int32 Notch() {
        GeClipMap measure;
        measure.Init(1, 1);
        return 3 * measure.TextHeight();
    }
    SheetDialog& dialog = window;
};

TEST_F(DialogScrollBar, TheThumbShowsTheVisibleShareAndMovesWithTheWheel) {
    const LayoutRect group = dialog.GadgetRect(kSheet);
    ASSERT_EQ(group.height, 60);
    ScrollGroupBar bar = dialog.GetScrollBar(kSheet);
    ASSERT_TRUE(bar.shown);
    EXPECT_EQ(bar.content, 200);
    EXPECT_EQ(bar.visible, 60);
    EXPECT_EQ(bar.track, (LayoutRect{group.x + group.width - kScrollBarWidth, group.y, kScrollBarWidth, 60}));
    // 60 of the 200 pixels show: the thumb is 18 of the track's 60, at its top.
    EXPECT_EQ(bar.thumb, (LayoutRect{bar.track.x, group.y, kScrollBarWidth, 18}));
    // The content lies beside the bar.
    EXPECT_EQ(dialog.GadgetRect(kArea).width, group.width - kScrollBarWidth);

    // One notch towards the user scrolls down by three lines; the thumb moves by the share scrolled past.
    ASSERT_TRUE(dialog.TurnScrollGroupWheel(kSheet, -120));
    bar = dialog.GetScrollBar(kSheet);
    const Int32 notch = Notch();
    ASSERT_LT(notch, 140);
    EXPECT_EQ(bar.offset, notch);
    // The thumb's free 42 pixels span the hidden 140.
    EXPECT_EQ(bar.thumb, (LayoutRect{bar.track.x, group.y + 42 * notch / 140, kScrollBarWidth, 18}));
    EXPECT_EQ(dialog.GadgetRect(kArea).y, group.y - notch);
    // The text below stays where it was; the user area's screen position follows the content.
    EXPECT_EQ(dialog.GadgetRect(kBelow).y, group.y + 60);
    Int32 x = 0, y = 0;
    dialog.area.Local2Global(&x, &y);
    EXPECT_EQ(y, group.y - notch);

    // Far past either end the content stops at its ends.
    dialog.TurnScrollGroupWheel(kSheet, -120 * 100);
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 140);
    EXPECT_EQ(dialog.GetScrollBar(kSheet).thumb.y, group.y + 42);
    dialog.TurnScrollGroupWheel(kSheet, 120 * 100);
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 0);
    // A wheel over the area, which does not take it, scrolls the group around it.
    ASSERT_TRUE(dialog.TurnWheel(kArea, -120, 10, 10));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, notch);
    // Another gadget has no bar.
    EXPECT_FALSE(dialog.GetScrollBar(kBelow).shown);
    EXPECT_FALSE(dialog.TurnScrollGroupWheel(kBelow, -120));
}

TEST_F(DialogScrollBar, TheThumbFollowsADragAndTheTrackPages) {
    const LayoutRect group = dialog.GadgetRect(kSheet);
    const Int32 bx = group.width - kScrollBarWidth / 2;  // the bar's middle, in group pixels
    // Pressed on the thumb and moved 10 pixels down: the thumb's 42 free pixels span the hidden 140.
    ASSERT_TRUE(dialog.DragScrollBar(kSheet, {{bx, 5}, {bx, 10}, {bx, 15}}));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 10 * 140 / 42);
    EXPECT_EQ(dialog.GetScrollBar(kSheet).thumb.y, group.y + 42 * (10 * 140 / 42) / 140);
    // Dragged beyond the track's ends, however far, it stops at them.
    ASSERT_TRUE(dialog.DragScrollBar(kSheet, {{bx, 12}, {bx, std::numeric_limits<Int32>::max()}}));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 140);
    ASSERT_TRUE(dialog.DragScrollBar(kSheet, {{bx, 50}, {bx, std::numeric_limits<Int32>::min()}}));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 0);
    ASSERT_TRUE(dialog.DragScrollBar(kSheet, {{bx, 5}, {bx, 500}}));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 140);
    // A press on the track above the thumb moves a page (the group's height) up.
    ASSERT_TRUE(dialog.DragScrollBar(kSheet, {{bx, 2}}));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 80);
    // A press beside the bar is no drag of it.
    EXPECT_FALSE(dialog.DragScrollBar(kSheet, {{5, 5}, {5, 30}}));
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, 80);
}

TEST_F(DialogScrollBar, TheDrawnWindowShowsTheBarAndTheScrolledContent) {
    const LayoutRect group = dialog.GadgetRect(kSheet);
    const auto pixel = [&](Int32 x, Int32 y) {
        BaseBitmap picture;
        EXPECT_TRUE(dialog.DrawDialog(picture));
        Int32 r = 0, g = 0, b = 0;
        picture.GetPixel(x, y, r, g, b);
        return std::vector<Int32>{r, g, b};
    };
    Int32 tr = 0, tg = 0, tb = 0;
    ASSERT_TRUE(GetInterfaceColour(kInterfaceColourText, tr, tg, tb));
    const std::vector<Int32> thumb{tr, tg, tb};
    const Int32 bx = group.x + group.width - kScrollBarWidth / 2;
    EXPECT_EQ(pixel(bx, group.y + 7), thumb);
    EXPECT_NE(pixel(bx, group.y + 40), thumb);
    // The top of the group shows the swatch's red half; scrolled to the end, its blue half.
    EXPECT_EQ(pixel(group.x + 5, group.y + 5), (std::vector<Int32>{255, 0, 0}));
    dialog.TurnScrollGroupWheel(kSheet, -120 * 100);
    EXPECT_EQ(pixel(group.x + 5, group.y + 5), (std::vector<Int32>{0, 0, 255}));
    EXPECT_EQ(pixel(bx, group.y + 52), thumb);
    EXPECT_NE(pixel(bx, group.y + 7), thumb);

    const std::filesystem::path folder = std::filesystem::path(HALYX_TEST_OUTPUT_DIR) / "dialogs";
    std::filesystem::create_directories(folder);
    BaseBitmap picture;
    ASSERT_TRUE(dialog.DrawDialog(picture));
    EXPECT_EQ(picture.Save(Filename::FromPath(folder / "scroll_group_bar.png"), kImageFormatPng),
              ImageResult::Ok);
}

// Content shorter than the group or exactly as tall: no bar, the content across the group's whole width, and
// neither the wheel nor a drag moves it.
TEST_F(DialogScrollBar, ContentThatFitsHasNoBar) {
    CloseOpenDialogs();
    for (const Int32 height : {40, 60}) {
        SheetDialog fitting;
        fitting.area.height = height;
        ASSERT_TRUE(fitting.Open(DLG_TYPE::ASYNC, kDialogId, -1, -1, 300, 0));
        ASSERT_EQ(fitting.GadgetRect(kSheet).height, 60) << height;
        EXPECT_FALSE(fitting.GetScrollBar(kSheet).shown) << height;
        EXPECT_EQ(fitting.GadgetRect(kArea).width, fitting.GadgetRect(kSheet).width) << height;
        ASSERT_TRUE(fitting.TurnScrollGroupWheel(kSheet, -120));
        EXPECT_EQ(fitting.GetScrollBar(kSheet).offset, 0) << height;
        EXPECT_FALSE(fitting.DragScrollBar(kSheet, {{295, 5}, {295, 30}})) << height;
        // The swatch's red top reaches the group's right edge, where a bar would stand.
        const LayoutRect group = fitting.GadgetRect(kSheet);
        BaseBitmap picture;
        ASSERT_TRUE(fitting.DrawDialog(picture));
        Int32 r = 0, g = 0, b = 0;
        picture.GetPixel(group.x + group.width - kScrollBarWidth / 2, group.y + 5, r, g, b);
        EXPECT_EQ((std::vector<Int32>{r, g, b}), (std::vector<Int32>{255, 0, 0})) << height;
        fitting.Close();
    }
}

TEST_F(DialogScrollBar, AScriptWheelsAndDragsTheGroup) {
    const LayoutRect group = dialog.GadgetRect(kSheet);
    const Int32 bx = group.width - kScrollBarWidth / 2;
    ScriptDialog(kDialogId, {[] {
                                 DialogStep s;
                                 s.kind = DialogStepKind::Wheel;
                                 s.gadget = kSheet;
                                 s.delta = -120;
                                 return s;
                             }(),
                             [&] {
                                 DialogStep s;
                                 s.kind = DialogStepKind::Drag;
                                 s.gadget = kSheet;
                                 s.path = {{bx, 58}, {bx, 500}};
                                 return s;
                             }()});
    ASSERT_TRUE(dialog.RunScriptStep());
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, Notch());
    // Pressed below the thumb: a page down; the rest of the path moves nothing.
    ASSERT_TRUE(dialog.RunScriptStep());
    EXPECT_EQ(dialog.GetScrollBar(kSheet).offset, Notch() + 60);
    EXPECT_EQ(DialogScriptFailure(), "");
    // A drag that misses the bar fails the script.
    ScriptDialog(kDialogId, {[] {
                     DialogStep s;
                     s.kind = DialogStepKind::Drag;
                     s.gadget = kSheet;
                     s.path = {{5, 5}};
                     return s;
                 }()});
    ASSERT_TRUE(dialog.RunScriptStep());
    EXPECT_NE(DialogScriptFailure().find("does not start on the scroll bar of group 1002"), std::string::npos)
        << DialogScriptFailure();
}

}  // namespace
}  // namespace cinema
