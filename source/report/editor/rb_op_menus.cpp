// The popup menus of the inspector's drop-downs (quality, aspect, a frame's source view, frames per row,
// table kind): the host shows them at the pointer with the current value checked, and a pick of another
// entry changes the block.
#include <string>
#include <vector>

#include "host/container.h"
#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

// Appended to the text of a menu entry, this makes the popup menu show the entry with a check
// mark.
constexpr const char* kCheckMark = "&c&";

}  // namespace

// Works with two switches on the same operation: the first lists the entries and marks the current
// one, the second stores the pick. An entry's position in the list is the value stored (frames per
// row: position + 1), so both switches and the order of the names must stay in step.
void RbEditor::ShowOpMenu(const RbHitArea& hit) {
    if (!host || !report || !scene) return;
    const RbBlock* block = FindBlock(hit.block_id);
    if (!block) return;
    std::vector<std::string> items;
    // Stays -1 when the current value matches no entry, as with a missing camera: nothing is
    // checked then and every entry counts as a change.
    Int32 marked = -1;
    switch (hit.op) {
        case kRbOpQuality:
            items = {RbQualityName(0), RbQualityName(1)};
            marked = block->quality;
            break;
        case kRbOpRatio:
            for (Int32 i = 0; i < 4; ++i) items.push_back(RbAspectName(i));
            marked = block->aspect;
            break;
        case kRbOpCamera: {
            // Only the frames the inspector offers.
            if (hit.frame < 0 || hit.frame >= block->FrameCount(*scene)) return;
            const std::string current = block->FrameSource(*scene, hit.frame);
            for (std::size_t i = 0; i < scene->views.size(); ++i) {
                items.push_back(scene->views[i].label);
                // The first match is kept, so at most one entry is checked even if two views share
                // a key.
                if (marked < 0 && scene->views[i].key == current) marked = static_cast<Int32>(i);
            }
            break;
        }
        case kRbOpVpCols:
            for (Int32 i = 1; i <= 3; ++i) items.push_back(std::to_string(i) + " per row");
            // The entries start at 1 per row, so 3 per row is position 2.
            marked = block->frames_per_row - 1;
            break;
        case kRbOpSource:
            for (Int32 i = 0; i < 5; ++i) items.push_back(RbTableKindName(i));
            marked = block->table_kind;
            break;
        default:
            return;
    }
    Int32 picked = 0;
    {
        BaseContainer menu;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Ids are counted from kRbMenuFirstId, which lets an answer below it, such as 0 for a
            // menu closed without a pick, be told from the first entry.
            const Int32 id = kRbMenuFirstId + static_cast<Int32>(i);
            menu.SetString(id, String(items[i] + (static_cast<Int32>(i) == marked ? kCheckMark : "")));
        }
        picked = host->ShowPopupMenu(menu);
    }
    if (picked < kRbMenuFirstId) return;
    const Int32 item = picked - kRbMenuFirstId;
    // Picking the checked entry again changes nothing and is not reported.
    if (item >= static_cast<Int32>(items.size()) || item == marked) return;
    // The menu ran the host's loop: look the block up again.
    RbSection* section = nullptr;
    // The first pointer may dangle if blocks were added, removed or moved while the menu was open;
    // the id still finds the block or shows that it is gone.
    RbBlock* target = FindBlock(hit.block_id, &section);
    if (!target) return;
    Int32 changed = hit.block_id;
    switch (hit.op) {
        case kRbOpQuality:
            target->quality = item;
            break;
        case kRbOpRatio:
            target->aspect = item;
            break;
        case kRbOpCamera: {
            // The list of sources may be shorter than the number of frames, so it is filled up
            // with "top" before the pick is stored. With 1 source and 4 frames, a pick for frame 2
            // leaves frames 1 and 3 on "top". The frames and views are counted again because the
            // menu may have outlived a change to them.
            const std::size_t frames = static_cast<std::size_t>(target->FrameCount(*scene));
            const std::size_t frame = static_cast<std::size_t>(hit.frame);
            if (item >= static_cast<Int32>(scene->views.size())) return;
            while (target->frame_sources.size() < frames) target->frame_sources.push_back("top");
            if (frame >= target->frame_sources.size()) return;
            target->frame_sources[frame] = scene->views[static_cast<std::size_t>(item)].key;
            break;
        }
        case kRbOpVpCols:
            target->frames_per_row = item + 1;
            break;
        case kRbOpSource:
            target->table_kind = item;
            // A new table kind is reported with -1, as ApplyOp does for changes to the report's
            // structure; the other settings are reported with the block's id.
            changed = -1;
            break;
        default:
            return;
    }
    host->ReportChanged(changed);
}

}  // namespace cinema
