// The blocks on the Edit view's sheet: a text block is a text area typed on the page; every other block
// shows its laid-out items from the page map, painted as the printed page paints them, and a frame block
// gets an editable caption over the one the layout drew. Each block has a select zone, a bar that marks it
// selected or hovered, and its move and delete buttons beside it in the page's margins.
#include <algorithm>
#include <iterator>

#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

struct BlockButton {
    const char* label;
    Int32 op;
    const char* tip_title;
};
constexpr BlockButton kBlockButtons[] = {
    {"\xE2\x86\x91", kRbOpBlockUp, "Move up"},
    {"\xE2\x86\x93", kRbOpBlockDown, "Move down"},
    {"\xC3\x97", kRbOpBlockRemove, "Delete block"},
};

}  // namespace

double RbEditor::PaintBlock(double x, double y, double w, const RbSection& section, const RbBlock& block) {
    const bool saved = measure_only;
    measure_only = true;
    const double height = PaintBlockContent(x, y, w, section, block);
    measure_only = saved;
    if (measure_only) return height;

    const bool selected = selected_block == block.id;
    // The block counts as hovered also over its buttons in the page's margins.
    const bool hovered =
        mouse_x >= x - U(40) && mouse_x < x + w + U(100) && mouse_y >= y && mouse_y < y + height;
    if (selected) inspector_top = y;
    if (selected || hovered) canvas->FillRect(x - U(8), y, U(2), height, palette[selected ? 9 : 4]);

    RbHitArea& zone = AddHit(kRbHitButton, x - U(8), y, w + U(16), height);
    zone.op = kRbOpBlockSelect;
    zone.section_id = section.id;
    zone.block_id = block.id;

    PaintBlockContent(x, y, w, section, block);

    // The buttons stand beside the block in the page's margins, where they cover none of the block's texts
    // (a table's first row among them): the moves one above the other at its left, the delete at its right.
    // Two of them fit beside the shortest block and the bar below it, so blocks' buttons never meet.
    for (std::size_t i = 0; i < std::size(kBlockButtons); ++i) {
        const BlockButton& button = kBlockButtons[i];
        const bool remove = button.op == kRbOpBlockRemove;
        const double bx = remove ? x + w + U(12) : x - U(34);
        const double by = y + U(2) + (remove ? 0.0 : U(23) * static_cast<double>(i));
        PaintButton(bx, by, U(20), U(20), button.label, 10, false, false, button.op, section.id, block.id,
                    false, !selected && !hovered);
        SetTooltip(button.tip_title, nullptr);
    }
    return height;
}

double RbEditor::PaintBlockContent(double x, double y, double w, const RbSection& section,
                                   const RbBlock& block) {
    double t = y + U(8);
    if (block.kind == kRbBlockText) {
        SetFieldStyle(10.5, kRbStyleUi, kRbInk);
        t += PaintTextArea(x, t, std::min(U(367.5), w), {kRbFieldBlockText, section.id, block.id},
                           "Paragraph text\xE2\x80\xA6");
        return t - y;
    }
    t += PaintSheetOps(x, t, block.id, 0);
    if (block.kind == kRbBlockFrames || block.kind == kRbBlockAllViews) {
        // The caption field stands over the caption the layout drew, which the paper hides.
        const double c = U(2) + RbLineBox(9, scale);
        if (!measure_only) canvas->FillRect(x, t - c, w, c, kRbPageColour);
        SetFieldStyle(9, kRbStyleUi, kRbMuted);
        PaintTextField(x, t - c, w, {kRbFieldBlockCaption, section.id, block.id}, "Caption\xE2\x80\xA6");
    }
    return t - y;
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
    // A page bar wherever the block continues on a new page, the items below it moved down by its height.
    const std::vector<RbPageInBlock> breaks =
        block_id == 0 ? std::vector<RbPageInBlock>() : page_map->PagesInBlock(block_id);
    const double k = scale * 560.0 / 595.276;
    const double bar = U(kRbPageBarHeight);
    const double height =
        (last->top + last->height - first->top) * k + bar * static_cast<double>(breaks.size());
    if (measure_only) return height;
    RbPageItems items;
    double shift = 0.0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < page_map->entries.size(); ++i) {
        const RbPageMapEntry& entry = page_map->entries[i];
        if (!matches(entry)) continue;
        if (next < breaks.size() && breaks[next].entry == i) {
            canvas->PaintPage(items, x - U(44), y - first->top * k + shift, k, frame_images);
            items.clear();
            PaintPageBar(x, y + (entry.top - entry.gap - first->top) * k + shift, U(kRbPageColumn),
                         breaks[next].page, 0);
            shift += bar;
            ++next;
        }
        items.insert(items.end(), entry.items.begin(), entry.items.end());
    }
    canvas->PaintPage(items, x - U(44), y - first->top * k + shift, k, frame_images);
    return height;
}

}  // namespace cinema
