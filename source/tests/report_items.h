// Looking into laid-out items: the texts among them, one by its text, those of a kind or a colour; and a
// frame block to lay out.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "report/rb_model.h"
#include "report/rb_page_items.h"

namespace cinema::testing {

inline std::vector<const RbPageItem*> TextsOf(const RbPageItems& items) {
    std::vector<const RbPageItem*> texts;
    for (const RbPageItem& item : items) {
        if (item.kind == kRbItemText) texts.push_back(&item);
    }
    return texts;
}

inline const RbPageItem* FindText(const RbPageItems& items, const std::string& text) {
    for (const RbPageItem* item : TextsOf(items)) {
        if (item->text == text) return item;
    }
    return nullptr;
}

inline std::vector<const RbPageItem*> OfKind(const RbPageItems& items, Int32 kind) {
    std::vector<const RbPageItem*> found;
    for (const RbPageItem& item : items) {
        if (item.kind == kind) found.push_back(&item);
    }
    return found;
}

inline bool HasColour(const RbPageItems& items, const RbColour& colour) {
    return std::any_of(items.begin(), items.end(), [&](const RbPageItem& i) { return i.colour == colour; });
}

// Block 9 of the kind, showing the sources.
inline RbBlock FrameBlock(Int32 kind, std::vector<std::string> sources = {"top"}) {
    RbBlock block;
    block.id = 9;
    block.kind = kind;
    block.frame_sources = std::move(sources);
    return block;
}

}  // namespace cinema::testing
