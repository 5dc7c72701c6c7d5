// The report editor over the conference hall venue's demo report at 1332 x 1212, written as PNG files for
// a person to look at: the Edit view at the top, scrolled with a hovered block bar and its tooltip, the
// Pages view scrolled, and the light theme.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "host/bitmap.h"
#include "host/interface_colours.h"
#include "report/editor/rb_editor.h"
#include "report/rb_pagination.h"
#include "report_venue_fixture.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

constexpr Int32 kWidth = 1332;
constexpr Int32 kHeight = 1212;

class RbEditorPng : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        testing::ReportVenueTest::SetUp();
        ASSERT_TRUE(OpenHallDemo(scene_, report_));
        pages_ = RbLayoutPages(report_, scene_, {});
        map_ = RbContinuousLayout(report_, scene_, {});
        editor_.SetModel(&report_, &scene_, nullptr, nullptr);
        editor_.SetLayout(&pages_, &map_);
        ASSERT_TRUE(canvas_.Begin(kWidth, kHeight));
    }
    void TearDown() override {
        canvas_.End();
        ResetInterfaceColours();
        testing::ReportVenueTest::TearDown();
    }
    void Paint() { editor_.Paint(canvas_, kWidth, kHeight, 1.0); }
    void Save(const std::string& name) { testing::SaveEditorPicture(canvas_, name); }
    // What the input side does on a mouse move: the last hit area under the mouse that is not disabled.
    void HoverAt(double x, double y) {
        editor_.mouse_x = x;
        editor_.mouse_y = y;
        Paint();
        editor_.hover_index = -1;
        for (std::size_t i = 0; i < editor_.hits.size(); ++i) {
            if (editor_.hits[i].Contains(x, y) && !editor_.hits[i].disabled) {
                editor_.hover_index = static_cast<Int32>(i);
            }
        }
        Paint();
    }

    RbSceneData scene_;
    RbReport report_;
    RbPageList pages_;
    RbPageMap map_;
    RbEditor editor_;
    RbCanvas canvas_;
};

TEST_F(RbEditorPng, TheEditorsViewsAndThemes) {
    Paint();
    Save("editor_edit_top.png");
    EXPECT_GT(editor_.content_height[0], kHeight) << "the demo report is longer than the window";

    // Scrolled by 700, the mouse on the first block bar's "+ Text" below the top bar.
    editor_.scroll[0] = 700;
    Paint();
    EXPECT_DOUBLE_EQ(editor_.scroll[0], 700);
    const RbHitArea* text_button = nullptr;
    for (const RbHitArea& hit : editor_.hits) {
        if (hit.op == kRbOpAddText && hit.y > 200 && hit.y < kHeight - 200) {
            text_button = &hit;
            break;
        }
    }
    ASSERT_NE(text_button, nullptr);
    const double mx = text_button->x + text_button->w / 2;
    const double my = text_button->y + text_button->h / 2;
    HoverAt(mx, my);
    ASSERT_GE(editor_.hover_index, 0);
    const RbHitArea& hovered = editor_.hits[static_cast<std::size_t>(editor_.hover_index)];
    EXPECT_EQ(hovered.op, kRbOpAddText);
    EXPECT_EQ(hovered.tip_title, "Text");
    Save("editor_edit_hover.png");
    // The tooltip's accent strip stands 6 below the button, centred on it.
    Int32 r = 0, g = 0, b = 0;
    canvas_.Bitmap()->GetPixel(static_cast<Int32>(mx),
                               static_cast<Int32>(std::floor(hovered.y + hovered.h + 6 + 0.5)), r, g, b);
    EXPECT_EQ(r, 47);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 216);

    editor_.mouse_x = editor_.mouse_y = -1;
    editor_.hover_index = -1;
    editor_.view = 1;
    Paint();
    editor_.scroll[1] = 860;
    Paint();
    EXPECT_DOUBLE_EQ(editor_.scroll[1], 860);
    EXPECT_DOUBLE_EQ(editor_.content_height[1], 24 + pages_.size() * 808.0 - 16 + 24);
    Save("editor_pages.png");

    SetInterfaceColour(kInterfaceColourBackground, 214, 214, 214);
    SetInterfaceColour(kInterfaceColourText, 28, 28, 28);
    editor_.palette.InitFromHost();
    editor_.view = 0;
    Paint();
    canvas_.Bitmap()->GetPixel(kWidth - 2, kHeight / 2, r, g, b);
    EXPECT_EQ(r, static_cast<Int32>(255 * 0.91 * 214 / 255 + 0.5)) << "the well of the light theme";
    Save("editor_light.png");
}

}  // namespace
}  // namespace cinema
