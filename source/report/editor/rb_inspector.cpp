// The inspector beside the page for the selected block: its kind, the settings of its kind (quality,
// aspect, frame layout and each frame's source and options; table kind and marks; frames per row and the
// all-projectors options) and, for blocks with frames, the render panel that queues them and tells their
// state.
#include <algorithm>
#include <string>

#include "report/editor/rb_editor.h"
#include "report/rb_render_cache.h"

namespace cinema {
namespace {

// Written as UTF-8 bytes, so the dash does not depend on the encoding in which the source is saved
// or compiled.
constexpr const char* kEmDash = "\xE2\x80\x94";

// Tells projector sources from the others by the prefix of the view key: "proj:7" passes, "top"
// does not. PaintFramesInspector offers the two projector checkboxes only for frames that pass.
bool IsProjectorKey(const std::string& key) {
    return key.size() > 4 && key.compare(0, 5, "proj:") == 0;
}

}  // namespace

// Picks the button label and the status line. A queued render wins over an earlier finished one,
// so a block that is rendered again shows "Rendering" and not its old time. An empty rendered_at
// stands for never rendered. With 3 frames queued the status opens with "Rendering 3 frames", with
// 1 it opens with "Rendering 1 frame".
RbRenderPanelText RbRenderPanelState(bool queued, const std::string& rendered_at, Int32 frames,
                                     const std::string& quality) {
    if (queued) {
        return {"Rendering\xE2\x80\xA6", "Rendering " + std::to_string(frames) + " frame" +
                                             (frames >= 2 ? "s" : "") + " (" + quality +
                                             " preset)\xE2\x80\xA6"};
    }
    if (!rendered_at.empty()) return {"Re-render", quality + " render \xC2\xB7 " + rendered_at};
    return {"Create render", std::string("Not rendered yet ") + kEmDash + " frames show as placeholders."};
}

// Runs PaintInspector twice with the same position and width: first to learn the height, then to
// paint on a background of that height. The early return matters for the flag as well:
// measure_only is set back to false below, which would end a measuring pass that was already under
// way.
void RbEditor::PaintInspectorPanel(double x, double y, const RbSection& section, const RbBlock& block) {
    if (measure_only) return;
    // 180 wide inside, or as wide as a frame block's row of layout choices (48 wide, every 54).
    double w = U(180);
    if (block.kind == kRbBlockFrames) {
        // The last choice needs no gap after it, hence the 6 taken off: 5 layouts ask for 5 * 54 -
        // 6 = 264 and widen the panel, 3 ask for 156 and leave it at 180.
        w = std::max(w, U(54) * static_cast<double>(RbFrameLayouts().size()) - U(6));
    }
    measure_only = true;
    const double h = PaintInspector(x + U(10), y + U(8), w, section, block);
    measure_only = false;
    // The fill has to come before the second pass, or it would cover the controls. The 20 and 16
    // added are the insets of 10 at the sides and 8 above and below.
    canvas->FillRect(x, y, w + U(20), h + U(16), palette[2]);
    canvas->StrokeRect(x, y, w + U(20), h + U(16), palette[4], 1.0);
    PaintInspector(x + U(10), y + U(8), w, section, block);
}

// Returns the height used, by moving y down past each row and subtracting the start. It serves
// both the measuring and the painting pass, so every row must advance y by the same amount in
// both; otherwise the background would not fit the content. An unknown block kind gets its name
// only.
double RbEditor::PaintInspector(double x, double y, double w, const RbSection& section,
                                const RbBlock& block) {
    const double y0 = y;
    y += PaintLabel(x, y, RbBlockKindName(block.kind), palette[6]) + U(4);
    // Both helpers capture y by reference and advance it themselves, so the cases below add no
    // height after calling them.
    auto note = [&](const std::string& text) { y += PaintParagraph(x, y, w, text, 10, palette[7]); };
    auto checkbox = [&](const char* label, bool ticked, Int32 op) {
        y += PaintCheckbox(x, y, label, ticked, op, &block, 0) + U(6);
    };
    const std::string quality = RbQualityName(block.quality);
    switch (block.kind) {
        case kRbBlockText:
            note("Typed on the page.");
            break;
        case kRbBlockFrames:
            y += PaintFramesInspector(x, y, w, block);
            y += PaintRenderPanel(x, y, w, section, block);
            break;
        case kRbBlockTable: {
            // The height of a drop-down is not taken from the call: its 24 and the gap of 6 are
            // added by hand, here and in the other cases.
            PaintDropdown(x, y, w, RbTableKindName(block.table_kind), kRbOpSource, &block, 0);
            y += U(24 + 6);
            // "Expand stacks" only where the table has both machine rows and ordinary ones.
            const RbTable table = RbBuildTable(block.table_kind, *scene);
            // The table is built from the scene in each pass, so the checkbox comes and goes with
            // the rows the scene gives at that moment.
            bool sub_rows = false, plain_rows = false;
            for (const RbTableRow& row : table.rows) {
                sub_rows = sub_rows || row.style == kRbRowSub;
                plain_rows = plain_rows || row.style == kRbRowPlain;
            }
            if (sub_rows && plain_rows) checkbox("Expand stacks", block.expand_stacks, kRbOpExpandStacks);
            checkbox("Flag shifts out of lens range", block.flag_out_of_range, kRbOpFlagRange);
            note("Filled from the scene and the database.");
            break;
        }
        case kRbBlockAllViews:
            PaintDropdown(x, y, w, quality, kRbOpQuality, &block, 0);
            y += U(24 + 6);
            PaintDropdown(x, y, w, std::to_string(block.frames_per_row) + " per row", kRbOpVpCols, &block, 0);
            y += U(24 + 6);
            checkbox("Test pattern on all", block.pattern_on_all, kRbOpAllPattern);
            checkbox("Only the viewed projector", block.solo_on_all, kRbOpAllSolo);
            note(std::string("One frame per image ") + kEmDash + " a rig counts once (" +
                 std::to_string(scene->projectors.size()) + ").");
            y += PaintRenderPanel(x, y, w, section, block);
            break;
        default:
            break;
    }
    return y - y0;
}

// Paints the settings of the whole block, then one group per frame. Each frame's controls carry
// the frame index i, by which ShowOpMenu and ApplyOp later know which frame to change. Returns the
// height used, as PaintInspector does.
double RbEditor::PaintFramesInspector(double x, double y, double w, const RbBlock& block) {
    const double y0 = y;
    PaintDropdown(x, y, w, RbQualityName(block.quality), kRbOpQuality, &block, 0);
    y += U(24 + 6);
    PaintDropdown(x, y, w, RbAspectName(block.aspect), kRbOpRatio, &block, 0);
    y += U(24);
    std::string aspect_note;
    // Called for its note alone; the aspect it returns is not used here. Without a note neither
    // the text nor its gap takes up room.
    block.FrameAspect(*scene, &aspect_note);
    if (!aspect_note.empty()) {
        y += U(6);
        y += PaintParagraph(x, y, w, aspect_note, 10, palette[7]);
    }
    y += U(6);
    y += PaintLabel(x, y, "Layout", palette[7]) + U(4);
    const std::vector<RbFrameLayout>& layouts = RbFrameLayouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        // The step of 54 is the one PaintInspectorPanel sizes the panel by; change both together
        // or the row runs out of the panel.
        PaintLayoutChoice(x + U(54) * static_cast<double>(i), y, layouts[i],
                          block.frame_layout == layouts[i].id, &block);
    }
    y += U(32);
    const Int32 frames = block.FrameCount(*scene);
    for (Int32 i = 0; i < frames; ++i) {
        y += U(6);
        const std::string key = block.FrameSource(*scene, i);
        // This text goes straight to the canvas, so it has to heed measure_only itself. It adds
        // nothing to y, because it shares the row of the drop-down.
        if (!measure_only) {
            const double px = U(10);
            canvas->DrawText(x, canvas->CenteredBaseline(y, U(24), kRbStyleUiBold, px),
                             "FRAME " + std::to_string(i + 1), kRbStyleUiBold, px, palette[7]);
        }
        const RbSceneView* view = scene->FindView(key);
        // A source that is no longer in the scene still gets its drop-down, so that another view
        // can be picked for the frame.
        PaintDropdown(x + U(50), y, w - U(50), view ? view->label : "Camera: missing", kRbOpCamera, &block,
                      i);
        y += U(24);
        // Frames with other sources end here, after 6 + 24 units; a projector frame goes on with
        // two checkboxes, each with a gap of 4 above it.
        if (!IsProjectorKey(key)) continue;
        y += U(4);
        y += PaintCheckbox(x + U(50), y, "Show test pattern", block.FrameShowsPattern(*scene, i),
                           kRbOpPattern, &block, i);
        y += U(4);
        y += PaintCheckbox(x + U(50), y, "Only this projector", block.FrameSolo(*scene, i), kRbOpSolo, &block,
                           i);
    }
    return y - y0;
}

// Paints the render button and the status under it, for frame blocks and all-projectors blocks
// alike. Without a render cache the block counts as neither queued nor rendered, so the panel
// offers to create a render.
double RbEditor::PaintRenderPanel(double x, double y, double w, const RbSection& section,
                                  const RbBlock& block) {
    const double y0 = y;
    y += U(6);
    const bool queued = render_cache && render_cache->QueuedCount(block.id) > 0;
    const std::string rendered_at = render_cache ? render_cache->RenderedAt(block.id) : std::string();
    const Int32 frames = block.FrameCount(*scene);
    const RbRenderPanelText state =
        RbRenderPanelState(queued, rendered_at, frames, RbQualityName(block.quality));
    // The button is as wide as its label, measured at the same size of 13 that the button is
    // given, plus 11 on each side; its width thus changes with the render state.
    const double bw = canvas->TextWidth(state.label, kRbStyleUi, U(13)) + U(22);
    // Disabled while the block's frames are queued, so it is not queued twice from here, and when
    // there is no frame to render.
    PaintButton(x, y, bw, U(24), state.label, 13, true, queued || frames == 0, kRbOpRenderBlock, section.id,
                block.id, false, false);
    y += U(24 + 4);
    y += PaintParagraph(x, y, w, state.status, 10, palette[7]);
    return y - y0;
}

}  // namespace cinema
