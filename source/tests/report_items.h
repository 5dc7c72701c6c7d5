// Looking into laid-out items: the texts among them, one by its text, those of a kind or a colour; and a
// frame block to lay out, with captured projectors for it to show.
#pragma once

#include <algorithm>
#include <cstddef>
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

// Adds the next captured projector of the resolution, with its view.
inline void AddProjector(RbSceneData& scene, Int32 width, Int32 height) {
    RbSceneProjector& p = scene.projectors.emplace_back();
    p.label = "P" + std::to_string(scene.projectors.size());
    p.key = "proj:" + std::to_string(scene.projectors.size());
    p.resolution_width = width;
    p.resolution_height = height;
    scene.views.push_back({p.key, "Camera: from " + p.label, "From " + p.label, width, height});
}

// A scene of `n` captured projectors of the resolution.
inline RbSceneData Projectors(std::size_t n, Int32 width, Int32 height) {
    RbSceneData scene;
    for (std::size_t i = 0; i < n; ++i) AddProjector(scene, width, height);
    return scene;
}

}  // namespace cinema::testing
