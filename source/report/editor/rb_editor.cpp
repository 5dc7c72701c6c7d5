// The editor's state: its model pointers, the hit areas of the last paint, the strings its fields edit and
// the page pictures it owns.
#include "report/editor/rb_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/bitmap.h"

namespace cinema {

// The area that counts is the overlap of the rectangle and its clip, with the right and bottom
// edges left out so that two adjoining areas never both hold their shared edge. With x 10, w 20
// and clip_left 15 it holds px from 15 up to but not including 30.
bool RbHitArea::Contains(double px, double py) const {
    return px >= std::max(clip_left, x) && px < std::min(clip_right, x + w) && py >= std::max(clip_top, y) &&
           py < std::min(clip_bottom, y + h);
}

// Rounds to a whole pixel: size 13 at scale 1 gives 20.15 and so 20, at scale 2 it gives 40.3 and
// so 40.
double RbLineBox(double size, double scale) {
    return std::floor(size * 1.55 * scale + 0.5);
}

RbEditor::RbEditor() {
    palette.InitDark();
}

RbEditor::~RbEditor() {
    // The vector holds raw pointers and would not free the pictures itself.
    FreePageBitmaps();
}

// The pages and the page map stay as they were until SetLayout is called.
void RbEditor::SetModel(RbReport* new_report, RbSceneData* new_scene, RbRenderCache* new_cache,
                        RbEditorHost* new_host) {
    report = new_report;
    scene = new_scene;
    render_cache = new_cache;
    host = new_host;
    // The edited field, caret and anchor refer to a string of the previous report, so an edit
    // cannot carry over to the new one.
    EndEdit();
}

void RbEditor::SetLayout(const RbPageList* new_pages, const RbPageMap* new_map) {
    pages = new_pages;
    page_map = new_map;
    // The pictures show the old pages; they go even when the same pointers are handed in again,
    // since the layout behind them may have changed.
    FreePageBitmaps();
}

void RbEditor::FreePageBitmaps() {
    for (BaseBitmap*& bitmap : page_bitmaps) {
        if (bitmap) BaseBitmap::Free(bitmap);
    }
    page_bitmaps.clear();
    // A freed picture's address may come back for a new page: no scaled copy may outlive it.
    if (page_canvas) page_canvas->ForgetStaleImages();
    flush_image_cache = true;
}

// The clip is copied as it stands now, so a later change of hit_clip leaves this area alone. The
// caller fills in the op, ids and field through the returned reference, which the next AddHit may
// invalidate.
RbHitArea& RbEditor::AddHit(Int32 kind, double x, double y, double w, double h) {
    RbHitArea& hit = hits.emplace_back();
    hit.kind = kind;
    hit.x = x;
    hit.y = y;
    hit.w = w;
    hit.h = h;
    hit.clip_left = hit_clip[0];
    hit.clip_top = hit_clip[1];
    hit.clip_right = hit_clip[2];
    hit.clip_bottom = hit_clip[3];
    return hit;
}

void RbEditor::SetTooltip(const char* title, const char* text) {
    // The text goes to the area added last, so this has to follow its AddHit directly.
    if (measure_only || !title || hits.empty()) return;
    hits.back().tip_title = title;
    if (text) hits.back().tip_text = text;
}

// The pointer leads into the report itself and lasts only until its sections or blocks are moved
// or removed. Block fields are found by block_id alone; section_id counts only for a section
// title.
std::string* RbEditor::FieldText(const RbFieldRef& field) {
    if (!report) return nullptr;
    RbReportHeader& header = report->header;
    switch (field.kind) {
        case kRbFieldTitle:
            return &header.title;
        case kRbFieldPlace:
            return &header.venue;
        case kRbFieldClient:
            return &header.client;
        case kRbFieldDates:
            return &header.dates;
        case kRbFieldVersion:
            return &header.version;
        case kRbFieldSummary:
            return &header.summary;
        case kRbFieldSectionTitle:
            for (RbSection& section : report->sections) {
                if (section.id == field.section_id) return &section.title;
            }
            return nullptr;
        case kRbFieldBlockText:
        case kRbFieldBlockCaption:
            for (RbSection& section : report->sections) {
                for (RbBlock& block : section.blocks) {
                    if (block.id != field.block_id) continue;
                    return field.kind == kRbFieldBlockText ? &block.text : &block.caption;
                }
            }
            return nullptr;
        default:
            return nullptr;
    }
}

// Either output may be null, and both keep their values when no block matches.
const RbBlock* RbEditor::FindBlock(Int32 block_id, const RbSection** section, std::size_t* index) const {
    if (!report) return nullptr;
    for (const RbSection& s : report->sections) {
        for (std::size_t i = 0; i < s.blocks.size(); ++i) {
            if (s.blocks[i].id != block_id) continue;
            if (section) *section = &s;
            if (index) *index = i;
            return &s.blocks[i];
        }
    }
    return nullptr;
}

RbBlock* RbEditor::FindBlock(Int32 block_id, RbSection** section, std::size_t* index) {
    const RbSection* found = nullptr;
    const RbBlock* block = std::as_const(*this).FindBlock(block_id, &found, index);
    if (section && found) *section = const_cast<RbSection*>(found);
    // Casting const away is sound because report points to a report that may be changed.
    return const_cast<RbBlock*>(block);
}

double RbEditor::Whole(double pixels) const {
    return std::floor(pixels + 0.5);
}

bool RbEditor::MouseIn(double x, double y, double w, double h) const {
    return mouse_x >= x && mouse_x < x + w && mouse_y >= y && mouse_y < y + h;
}

}  // namespace cinema
