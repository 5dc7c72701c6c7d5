// A small report and scene for the report editor's input tests, a host that records what the editor tells
// the window and answers its menus from a script, and a fixture that paints the editor tall enough to show
// every control and presses controls by their hit areas.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/container.h"
#include "report/editor/rb_editor.h"
#include "report/rb_pagination.h"

namespace cinema::testing {

// Records every call as a line: "changed 12", "action 4 12", "focus", "menu A|B&c&", "message ...".
class RecordingEditorHost : public RbEditorHost {
public:
    void ReportChanged(Int32 block_id) override { log.push_back("changed " + std::to_string(block_id)); }
    void Action(Int32 kind, Int32 block_id) override {
        log.push_back("action " + std::to_string(kind) + " " + std::to_string(block_id));
    }
    void FocusEditor() override { ++focus_count; }
    Int32 ShowPopupMenu(const BaseContainer& menu) override {
        std::string line = "menu ";
        for (Int32 id = kRbMenuFirstId; menu.Contains(id); ++id) {
            line += (id == kRbMenuFirstId ? "" : "|") + menu.GetString(id).GetUtf8();
        }
        log.push_back(line);
        return menu_answer;
    }
    void ShowMessage(const std::string& text) override { log.push_back("message " + text); }

    std::vector<std::string> log;
    Int32 focus_count = 0;
    Int32 menu_answer = 0;  // closed without a pick
};

inline const std::string kCameraKey = "cam:00000000000000c1";
inline const std::string kProjectorKey = "proj:00000000000000a1";

// The top view, the viewport, one camera and one projector.
inline RbSceneData EditorScene() {
    RbSceneData scene;
    scene.document_name = "hall";
    RbSceneProjector& p = scene.projectors.emplace_back();
    p.label = "P1";
    p.name = "Left";
    p.key = kProjectorKey;
    p.resolution_width = 1920;
    p.resolution_height = 1200;
    scene.views = {{"top", "Camera: top view", "Top view", 0, 0},
                   {"view", "Camera: viewport", "Viewport", 0, 0},
                   {kCameraKey, "Camera: Stage", "Stage", 0, 0},
                   {kProjectorKey, "Projector: P1 Left", "P1", 1920, 1200}};
    return scene;
}

// Section 1 "Intro" (text block 11, frames block 12 of one frame on the camera), section 2 "Views"
// (all-projectors block 13, placement table 14), section 3 "End" (text block 15); next id 20.
inline RbReport EditorReport() {
    RbReport report;
    report.header.title = "Hall";
    report.header.summary = "Two projectors.";
    auto block = [](Int32 id, Int32 kind) {
        RbBlock b;
        b.id = id;
        b.kind = kind;
        return b;
    };
    RbSection& intro = report.sections.emplace_back();
    intro.id = 1;
    intro.title = "Intro";
    intro.blocks.push_back(block(11, kRbBlockText));
    intro.blocks.back().text = "Hello there";
    intro.blocks.push_back(block(12, kRbBlockFrames));
    intro.blocks.back().frame_sources = {kCameraKey};
    intro.blocks.back().caption = "Stage view";
    RbSection& views = report.sections.emplace_back();
    views.id = 2;
    views.title = "Views";
    views.blocks.push_back(block(13, kRbBlockAllViews));
    views.blocks.push_back(block(14, kRbBlockTable));
    views.blocks.back().table_kind = kRbTablePlacement;
    RbSection& end = report.sections.emplace_back();
    end.id = 3;
    end.title = "End";
    end.blocks.push_back(block(15, kRbBlockText));
    report.next_id = 20;
    return report;
}

// What a control is found by: its op (or field kind), ids, frame and arg.
struct ControlKey {
    Int32 kind = kRbHitButton;
    Int32 op = kRbOpNone;
    Int32 section_id = 0;
    Int32 block_id = 0;
    Int32 frame = 0;
    Int32 arg = 0;
    Int32 field = kRbFieldNone;  // for kind 1
};

class EditorInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = EditorScene();
        report_ = EditorReport();
        editor_.SetModel(&report_, &scene_, nullptr, &host_);
    }
    void TearDown() override {
        if (began_) canvas_.End();
    }

    // Lays the report out and paints the editor at 1332 x kHeight.
    void Paint() {
        if (relayout_ || map_.entries.empty()) {
            map_ = RbContinuousLayout(report_, scene_, {});
            pages_ = RbLayoutPages(report_, scene_, {});
        }
        editor_.SetLayout(&pages_, &map_);
        if (!began_) {
            ASSERT_TRUE(canvas_.Begin(kWidth, kHeight));
            began_ = true;
        }
        editor_.Paint(canvas_, kWidth, kHeight, 1.0);
    }

    // The control painted last with the key, or null.
    const RbHitArea* Find(const ControlKey& key) const {
        const RbHitArea* found = nullptr;
        for (const RbHitArea& hit : editor_.hits) {
            if (hit.kind != key.kind) continue;
            const bool match = key.kind == kRbHitTextField
                                   ? hit.field.kind == key.field && hit.field.section_id == key.section_id &&
                                         hit.field.block_id == key.block_id
                                   : hit.op == key.op && hit.section_id == key.section_id &&
                                         hit.block_id == key.block_id && hit.frame == key.frame &&
                                         hit.arg == key.arg;
            if (match) found = &hit;
        }
        return found;
    }

    // Presses the middle of the control's visible part; false when it is not painted.
    bool Press(const ControlKey& key, bool double_click = false) {
        const RbHitArea* hit = Find(key);
        if (!hit) return false;
        if (hit->y + hit->h > hit->clip_bottom || hit->y < hit->clip_top) {
            // Scrolled into the middle of the view first.
            editor_.scroll[0] += hit->y - editor_.body_top - editor_.body_height / 2;
            Paint();
            hit = Find(key);
            if (!hit) return false;
        }
        const double left = std::max(hit->x, hit->clip_left),
                     right = std::min(hit->x + hit->w, hit->clip_right);
        const double top = std::max(hit->y, hit->clip_top),
                     bottom = std::min(hit->y + hit->h, hit->clip_bottom);
        editor_.OnMouse((left + right) / 2, (top + bottom) / 2, double_click);
        editor_.EndDrag();
        return true;
    }

    // Begins an edit of the field by a press at its start.
    void Edit(Int32 field, Int32 section_id = 0, Int32 block_id = 0) {
        Paint();
        const RbHitArea* hit = Find({kRbHitTextField, kRbOpNone, section_id, block_id, 0, 0, field});
        ASSERT_NE(hit, nullptr) << field;
        editor_.OnMouse(hit->x + 1, std::max(hit->y, hit->clip_top) + 2, false);
        editor_.EndDrag();
        ASSERT_EQ(editor_.edit_field.kind, field);
    }

    static constexpr Int32 kWidth = 1332;
    static constexpr Int32 kHeight = 1700;
    RbSceneData scene_;
    RbReport report_;
    RecordingEditorHost host_;
    RbEditor editor_;
    RbCanvas canvas_;
    RbPageList pages_;
    RbPageMap map_;
    bool began_ = false;
    bool relayout_ = true;  // lay the report out before each paint
};

}  // namespace cinema::testing
