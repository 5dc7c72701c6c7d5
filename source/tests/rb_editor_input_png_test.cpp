// The report editor at work over the conference hall venue's demo report, written as PNG files for a
// person to look at: its render block selected after a render (the inspector with the layout choices, the
// frame sources, the projector frame's check boxes and the render panel), and the summary being typed with
// a selection and the caret.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/bitmap.h"
#include "report/editor/rb_editor.h"
#include "report/rb_pagination.h"
#include "report/rb_render_cache.h"
#include "report_editor_fixture.h"
#include "report_venue_fixture.h"
#include "ui/gui/inline_text_edit.h"

namespace cinema {
namespace {

namespace fs = std::filesystem;

constexpr Int32 kWidth = 1332;
constexpr Int32 kHeight = 1212;

// A picture for a rendered frame: a blue to orange ramp, so that it shows where the frames are.
BaseBitmap* RampPicture(BaseDocument*, const RbFrameRequest& request, std::string&) {
    BaseBitmap* picture = BaseBitmap::Alloc();
    if (!picture || picture->Init(request.width, request.height, 24) != ImageResult::Ok) return picture;
    for (Int32 y = 0; y < request.height; ++y) {
        for (Int32 x = 0; x < request.width; ++x) {
            const Int32 t = request.width > 1 ? 255 * x / (request.width - 1) : 0;
            picture->SetPixel(x, y, 40 + t * 3 / 4, 90 + (y * 60) / std::max(request.height, 1),
                              200 - t * 3 / 4);
        }
    }
    return picture;
}

class RbEditorInputPng : public testing::ReportVenueTest {
protected:
    void SetUp() override {
        testing::ReportVenueTest::SetUp();
        ASSERT_TRUE(OpenHallDemo(scene_, report_));
        cache_.SetRendererForTesting(RampPicture);
        editor_.SetModel(&report_, &scene_, &cache_, &host_);
        editor_.frame_images = [this](Int32 block, Int32 frame) { return cache_.Find(block, frame); };
        ASSERT_TRUE(canvas_.Begin(kWidth, kHeight));
    }
    void TearDown() override {
        canvas_.End();
        testing::ReportVenueTest::TearDown();
    }
    void Paint() {
        const RbFrameStateFn states = [this](Int32 block, Int32 frame) {
            return cache_.FrameState(block, frame);
        };
        pages_ = RbLayoutPages(report_, scene_, states);
        map_ = RbContinuousLayout(report_, scene_, states);
        editor_.SetLayout(&pages_, &map_);
        editor_.Paint(canvas_, kWidth, kHeight, 1.0);
    }
    const RbHitArea* Find(Int32 kind, Int32 op, Int32 block_id, Int32 field = kRbFieldNone) const {
        for (const RbHitArea& hit : editor_.hits) {
            if (hit.kind == kind && hit.op == op && hit.block_id == block_id && hit.field.kind == field)
                return &hit;
        }
        return nullptr;
    }
    void Save(const std::string& name) { testing::SaveEditorPicture(canvas_, name); }

    RbSceneData scene_;
    RbReport report_;
    RbRenderCache cache_;
    testing::RecordingEditorHost host_;
    RbPageList pages_;
    RbPageMap map_;
    RbEditor editor_;
    RbCanvas canvas_;
};

TEST_F(RbEditorInputPng, TheSelectedRenderBlockAfterARender) {
    const RbBlock* frames = nullptr;
    for (const RbSection& section : report_.sections) {
        for (const RbBlock& block : section.blocks) {
            if (!frames && block.kind == kRbBlockFrames) frames = &block;
        }
    }
    ASSERT_NE(frames, nullptr);
    const Int32 id = frames->id;
    Paint();
    const RbHitArea* zone = Find(kRbHitButton, kRbOpBlockSelect, id);
    ASSERT_NE(zone, nullptr);
    editor_.scroll[0] = zone->y - editor_.body_top - 160;
    Paint();
    zone = Find(kRbHitButton, kRbOpBlockSelect, id);
    ASSERT_NE(zone, nullptr);
    editor_.OnMouse(zone->x + zone->w / 2, zone->y + 30, false);
    ASSERT_EQ(editor_.selected_block, id);
    Paint();

    // Create render: the window queues the block, its timer renders the frames.
    const RbHitArea* render = Find(kRbHitButton, kRbOpRenderBlock, id);
    ASSERT_NE(render, nullptr);
    editor_.OnMouse(render->x + 5, render->y + 5, false);
    ASSERT_EQ(host_.log.back(), "action 4 " + std::to_string(id));
    cache_.QueueBlock(*frames, scene_);
    std::string message;
    while (cache_.RenderNext(nullptr, report_, scene_, message)) {
    }
    Paint();
    EXPECT_EQ(cache_.QueuedCount(id), 0);
    EXPECT_FALSE(Find(kRbHitButton, kRbOpRenderBlock, id)->disabled);
    EXPECT_NE(Find(kRbHitCheckbox, kRbOpPattern, id), nullptr) << "a projector frame";
    EXPECT_NE(Find(kRbHitLayoutChoice, kRbOpLayout, id), nullptr);
    editor_.SetHover(zone->x + zone->w / 2, zone->y + 30);
    Paint();
    Save("editor_render_block.png");
}

TEST_F(RbEditorInputPng, TheSummaryBeingTyped) {
    Paint();
    const RbHitArea* summary = Find(kRbHitTextField, kRbOpNone, 0, kRbFieldSummary);
    ASSERT_NE(summary, nullptr);
    editor_.OnMouse(summary->x + summary->w - 2, summary->y + summary->h - 3, false);
    editor_.EndDrag();
    ASSERT_EQ(editor_.edit_field.kind, kRbFieldSummary);
    for (const char* word :
         {" Rigging", " on", " the", " balcony", " \xE2\x80\x94", " caf\xC3\xA9", " side."}) {
        editor_.OnKey(word[1], 0, word);
    }
    // The last two words selected (ten characters), the caret at their start.
    for (int i = 0; i < 10; ++i) editor_.OnKey(kKeyLeft, kQualifierShift, "");
    const std::string& text = report_.header.summary;
    EXPECT_EQ(text.substr(editor_.caret, editor_.anchor - editor_.caret), "caf\xC3\xA9 side.");
    editor_.caret_on = true;
    Paint();
    Save("editor_summary_typing.png");
    EXPECT_GT(host_.log.size(), 6u);
}

}  // namespace
}  // namespace cinema
