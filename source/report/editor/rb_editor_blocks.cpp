// The blocks on the Edit view's sheet: for now every block shows its laid-out items from the page map,
// painted as the printed page paints them.
#include "report/editor/rb_editor.h"

namespace cinema {

double RbEditor::PaintBlock(double x, double y, double /*w*/, const RbSection& /*section*/,
                            const RbBlock& block) {
    return PaintSheetOps(x, y, block.id, 0);
}

double RbEditor::PaintSheetOps(double x, double y, Int32 block_id, Int32 section_id) {
    if (!page_map) return 0.0;
    const RbPageMapEntry* first = nullptr;
    const RbPageMapEntry* last = nullptr;
    auto matches = [&](const RbPageMapEntry& entry) {
        return block_id == 0 ? entry.block_id == 0 && entry.section_id == section_id
                             : entry.block_id == block_id;
    };
    for (const RbPageMapEntry& entry : page_map->entries) {
        if (!matches(entry)) continue;
        if (!first) first = &entry;
        last = &entry;
    }
    if (!first) return 0.0;
    const double k = scale * 560.0 / 595.276;
    const double height = (last->top + last->height - first->top) * k;
    if (measure_only) return height;
    RbPageItems items;
    for (const RbPageMapEntry& entry : page_map->entries) {
        if (matches(entry)) items.insert(items.end(), entry.items.begin(), entry.items.end());
    }
    canvas->PaintPage(items, x - U(44), y - first->top * k, k, frame_images);
    return height;
}

void RbEditor::PaintInspectorPanel(double /*x*/, double /*y*/, const RbSection& /*section*/,
                                   const RbBlock& /*block*/) {}

}  // namespace cinema
