// The blocks on the report editor's sheet and the inspector of the selected block: the controls each kind
// offers, the render panel's states, the selection bar and what a block without a layout or a selection
// that is gone shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "report/rb_render_cache.h"
#include "report_editor_fixture.h"
#include "report_test_fixtures.h"

namespace cinema {
namespace {

class RbInspector : public testing::EditorInputTest {
protected:
    // The inspector's controls of the block, in paint order: "op/frame" (with "!" when disabled).
    std::vector<std::string> Controls(Int32 block_id) {
        editor_.selected_block = block_id;
        Paint();
        std::vector<std::string> out;
        for (const RbHitArea& hit : editor_.hits) {
            if (hit.block_id != block_id || hit.kind == kRbHitTextField) continue;
            const bool on_page = hit.op == kRbOpBlockSelect || hit.op == kRbOpBlockUp ||
                                 hit.op == kRbOpBlockDown || hit.op == kRbOpBlockRemove ||
                                 hit.section_id != 0;
            if (on_page && hit.op != kRbOpRenderBlock) continue;
            out.push_back(RbOpName(hit.op, hit.arg) + "/" + std::to_string(hit.frame) +
                          (hit.disabled ? "!" : ""));
        }
        return out;
    }
    const RbHitArea* RenderButton(Int32 block_id) {
        return Find({kRbHitButton, kRbOpRenderBlock, BlockSection(block_id), block_id, 0, 0});
    }
    Int32 BlockSection(Int32 block_id) {
        const RbSection* section = nullptr;
        return editor_.FindBlock(block_id, &section) ? section->id : 0;
    }
};

TEST_F(RbInspector, TheControlsOfEachKind) {
    const std::vector<std::string> layouts = {"layout/0", "layout/0", "layout/0", "layout/0"};
    auto with_layouts = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), layouts.begin(), layouts.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // A camera frame and a projector frame: only the projector's has check boxes.
    report_.sections[0].blocks[1].frame_layout = 1;
    report_.sections[0].blocks[1].frame_sources = {testing::kCameraKey, testing::kProjectorKey};
    EXPECT_EQ(Controls(12), with_layouts({"quality/0", "ratio/0"},
                                         {"camera/0", "camera/1", "pattern/1", "solo/1", "render_block/0"}));
    // Top view and viewport frames have none either.
    report_.sections[0].blocks[1].frame_layout = 2;
    report_.sections[0].blocks[1].frame_sources = {"top", "view", ""};
    EXPECT_EQ(Controls(12),
              with_layouts({"quality/0", "ratio/0"}, {"camera/0", "camera/1", "camera/2", "render_block/0"}));

    EXPECT_EQ(Controls(13), (std::vector<std::string>{"quality/0", "vpcols/0", "allpattern/0", "allsolo/0",
                                                      "render_block/0"}));
    EXPECT_TRUE(Controls(11).empty()) << "a text block is typed on the page";

    // A placement table of one projector without a rig has ordinary rows only: no "Expand stacks".
    EXPECT_EQ(Controls(14), (std::vector<std::string>{"source/0", "flagrange/0"}));
    scene_ = testing::LensRangeScene();  // a rig of two machines: sub-rows under its row
    EXPECT_EQ(Controls(14), (std::vector<std::string>{"source/0", "expandstacks/0", "flagrange/0"}));
}

TEST_F(RbInspector, AnAllViewsBlockWithoutProjectorsCannotRender) {
    scene_.projectors.clear();
    EXPECT_EQ(Controls(13).back(), "render_block/0!");
    editor_.selected_block = 13;
    Paint();
    host_.log.clear();
    EXPECT_TRUE(Press({kRbHitButton, kRbOpRenderBlock, 2, 13, 0, 0}));
    EXPECT_TRUE(host_.log.empty()) << "a disabled button ignores the press";
}

TEST_F(RbInspector, TheRenderPanelFollowsTheRenderCache) {
    struct Case {
        bool queued;
        const char* rendered_at;
        Int32 frames;
        const char* quality;
        const char* label;
        const char* status;
    };
    const Case cases[] = {
        {true, "", 1, "Viewport", "Rendering\xE2\x80\xA6", "Rendering 1 frame (Viewport preset)\xE2\x80\xA6"},
        {true, "10:15", 3, "Viewport", "Rendering\xE2\x80\xA6",
         "Rendering 3 frames (Viewport preset)\xE2\x80\xA6"},
        {false, "14:05", 2, "Realistic", "Re-render", "Realistic render \xC2\xB7 14:05"},
        {false, "", 2, "Viewport", "Create render",
         "Not rendered yet \xE2\x80\x94 frames show as placeholders."},
    };
    for (const Case& c : cases) {
        const RbRenderPanelText text = RbRenderPanelState(c.queued, c.rendered_at, c.frames, c.quality);
        EXPECT_EQ(text.label, c.label);
        EXPECT_EQ(text.status, c.status);
    }

    // The painted button: enabled, disabled while queued, enabled again once rendered.
    RbRenderCache cache;
    cache.SetRendererForTesting([](BaseDocument*, const RbFrameRequest& request, std::string&) {
        BaseBitmap* picture = BaseBitmap::Alloc();
        picture->Init(request.width, request.height, 24);
        return picture;
    });
    editor_.SetModel(&report_, &scene_, &cache, &host_);
    editor_.selected_block = 12;
    Paint();
    const double enabled_width = RenderButton(12)->w;
    EXPECT_FALSE(RenderButton(12)->disabled);
    cache.QueueBlock(report_.sections[0].blocks[1], scene_);
    Paint();
    EXPECT_TRUE(RenderButton(12)->disabled);
    std::string message;
    EXPECT_TRUE(cache.RenderNext(nullptr, report_, scene_, message));
    ASSERT_FALSE(cache.RenderedAt(12).empty());
    Paint();
    EXPECT_FALSE(RenderButton(12)->disabled);
    EXPECT_NE(RenderButton(12)->w, enabled_width) << "\"Re-render\" in place of \"Create render\"";
}

TEST_F(RbInspector, TheSelectedBlocksBarAndPanel) {
    editor_.selected_block = 12;
    Paint();
    ASSERT_NE(Find({kRbHitButton, kRbOpBlockSelect, 1, 12, 0, 0}), nullptr);
    const RbHitArea block_zone = *Find({kRbHitButton, kRbOpBlockSelect, 1, 12, 0, 0});
    const RbHitArea* zone = &block_zone;  // the hit areas are rebuilt by the paints below
    EXPECT_DOUBLE_EQ(editor_.inspector_top, zone->y);
    Int32 r = 0, g = 0, b = 0;
    canvas_.Bitmap()->GetPixel(static_cast<Int32>(zone->x), static_cast<Int32>(zone->y + 5), r, g, b);
    EXPECT_EQ(r, 47) << "the accent bar left of the block";
    EXPECT_EQ(b, 216);
    // The panel stands 10 right of the sheet (560 wide), level with the block, as wide as the row of four
    // layout choices.
    const RbHitArea* quality = Find({kRbHitDropdown, kRbOpQuality, 0, 12, 0, 0});
    ASSERT_NE(quality, nullptr);
    const double sheet_left = (kWidth - 240.0 - 560.0) / 2;
    EXPECT_DOUBLE_EQ(quality->x, sheet_left + 560 + 10 + 10);
    EXPECT_DOUBLE_EQ(quality->y, zone->y + 8 + 18.5);
    EXPECT_DOUBLE_EQ(quality->w, 4 * 54 - 6);
    const RbHitArea* last_layout = Find({kRbHitLayoutChoice, kRbOpLayout, 0, 12, 0, 3});
    ASSERT_NE(last_layout, nullptr);
    EXPECT_DOUBLE_EQ(last_layout->x + last_layout->w, quality->x + quality->w);
    editor_.selected_block = 14;
    Paint();
    EXPECT_DOUBLE_EQ(Find({kRbHitDropdown, kRbOpSource, 0, 14, 0, 0})->w, 180) << "other kinds: 180";

    // A selection whose block is gone: no panel, no bar; the selection stays.
    editor_.selected_block = 99;
    Paint();
    for (const RbHitArea& hit : editor_.hits) EXPECT_NE(hit.op, kRbOpQuality);
    canvas_.Bitmap()->GetPixel(static_cast<Int32>(zone->x), static_cast<Int32>(zone->y + 5), r, g, b);
    EXPECT_NE(b, 216);
    EXPECT_EQ(editor_.selected_block, 99);
}

TEST_F(RbInspector, BlockContentWithoutALayout) {
    ASSERT_TRUE(canvas_.Begin(800, 600));
    began_ = true;
    editor_.canvas = &canvas_;
    editor_.measure_only = true;
    const RbSection& intro = report_.sections[0];
    // A frame block shows only its caption field, above its top; a table block nothing.
    EXPECT_DOUBLE_EQ(editor_.PaintBlockContent(50, 100, 400, intro, intro.blocks[1]), 8);
    EXPECT_DOUBLE_EQ(
        editor_.PaintBlockContent(50, 100, 400, report_.sections[1], report_.sections[1].blocks[1]), 8);
    // A text block: 8 above its text area of one line of 10.5 (2 + 16).
    EXPECT_DOUBLE_EQ(editor_.PaintBlockContent(50, 100, 400, intro, intro.blocks[0]), 8 + 2 + 16);
    EXPECT_TRUE(editor_.hits.empty());
    editor_.measure_only = false;
    editor_.PaintBlock(50, 100, 400, intro, intro.blocks[1]);
    ASSERT_FALSE(editor_.hits.empty());
    const RbHitArea& caption = editor_.hits[1];
    EXPECT_EQ(caption.field.kind, kRbFieldBlockCaption);
    EXPECT_DOUBLE_EQ(caption.y, 100 + 8 - (2 + 14));
}

}  // namespace
}  // namespace cinema
