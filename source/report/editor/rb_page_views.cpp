// The editor's repaint and its two views: the Edit view (the report as one sheet, with page bars where a
// printed page begins and bars that insert sections) and the Pages view (the A4 pages one under the other,
// each painted once into a cached picture at twice its size), each with its own scroll and scroll bar.
#include <algorithm>
#include <cmath>

#include "host/bitmap.h"
#include "report/editor/rb_editor.h"

namespace cinema {
namespace {

// Paint stores the canvas, scale and view size, empties the hit list, then paints one of the two
// views, the top bar over it and the tooltip last. The Edit view runs its section painters twice,
// first to measure the sheet and then to draw on it. The Pages view draws only the pages in sight,
// from pictures that are made the first time a page shows. Each view clamps its scroll with the
// content height of the repaint before, stores the new height at its end, and leaves the scroll
// bar to work from that value.
constexpr double kBodyTop = 44.0;
constexpr double kSheetWidth = 560.0;
constexpr double kSheetHeight = 792.0;
constexpr double kSheetMargin = 44.0;
// The sheet less a margin on both sides: 560 - 2 * 44 = 472. Change the three together.
constexpr double kContentWidth = 472.0;
constexpr double kGapAbove = 24.0;
constexpr double kInspectorRoom = 240.0;
constexpr double kPageGap = 16.0;

}  // namespace

// Keeps the address of target in canvas, which the painters called from here draw to. The hit list
// is rebuilt by each repaint, so indices into it count in paint order.
void RbEditor::Paint(RbCanvas& target, Int32 width, Int32 height, double new_scale) {
    canvas = &target;
    scale = new_scale;
    view_width = width;
    view_height = height;
    hits.clear();
    measure_only = false;
    hit_clip = {0.0, 0.0, 1e9, 1e9};
    // The Edit view blits frame pictures too: a re-rendered one may reuse a freed one's address.
    FlushImageCaches();
    // Without a report or a scene only the background is painted and hits stays empty, so nothing
    // can be clicked.
    if (!report || !scene) {
        canvas->FillRect(0, 0, view_width, view_height, palette[0]);
        return;
    }
    body_top = U(kBodyTop);
    body_height = std::max(view_height - body_top, 0.0);
    // Both views fill the body with their own background first (the Pages view when it is wider than a
    // pixel): only the band above it takes the window's.
    const bool body_filled = view == 0 || view_width > 1.0;
    canvas->FillRect(0, 0, view_width, body_filled ? body_top : view_height, palette[0]);
    if (view != 0) {
        PaintPages(0, body_top, view_width, body_height);
    } else {
        PaintSheet(0, body_top, view_width, body_height);
    }
    PaintTopBar(view_width);
    PaintTooltip();
}

// The flag is cleared only after both canvases were told, so a second call within one repaint
// returns at once. page_canvas is null until the Pages view has been painted for the first time.
void RbEditor::FlushImageCaches() {
    if (!flush_image_cache) return;
    // Both canvases: a new picture may come back at a freed one's address; copies of held pictures that
    // are still the same stay.
    canvas->ForgetStaleImages();
    if (page_canvas) page_canvas->ForgetStaleImages();
    flush_image_cache = false;
}

// x is the right edge of the bar, not its left. Nothing is drawn and no hit is added when the
// content fits within half a pixel.
void RbEditor::PaintScrollBar(Int32 kind, double x, double y, double h, Int32 which) {
    const double content = content_height[static_cast<std::size_t>(which)];
    if (measure_only || !(content > h + 0.5)) return;
    const double bar = U(12);
    hit_clip = {0.0, 0.0, 1e9, 1e9};
    AddHit(kind, x - bar, y, bar, h);
    // The thumb takes the share of the track that is in sight, but at least 26 units. With h 400
    // and content 1000 it is 160 long; a scroll of 300 out of 600 puts it halfway along the 240
    // left over.
    const double length = std::max(h * h / content, U(26));
    const double top =
        y + U(2) +
        scroll[static_cast<std::size_t>(which)] / std::max(content - h, 1.0) * std::max(h - length, 1.0);
    canvas->FillRect(x - bar + U(3), top, U(6), length - U(4), palette[8]);
}

void RbEditor::PaintSheet(double x, double y, double w, double h) {
    // The limit comes from the last stored height, as this repaint's is known only at the end.
    // Content that became shorter therefore pulls the scroll back one repaint later.
    scroll[0] = std::clamp(scroll[0], 0.0, std::max(content_height[0] - h, 0.0));
    canvas->PushClip(x, y, w, h);
    hit_clip = {x, y, x + w, y + h};
    canvas->FillRect(x, y, w, h, palette[1]);
    // Centres the sheet in the width left of the inspector's room, with a gap of at least 24
    // units. In unscaled units a width of 1200 gives (1200 - 240 - 560) / 2 = 200, and a width of
    // 800 gives 0, so 24 is used.
    const double sheet_left = x + std::max((w - U(kInspectorRoom) - U(kSheetWidth)) / 2, U(kGapAbove));
    const double sheet_top = y + U(kGapAbove) - scroll[0];
    const double left = sheet_left + U(kSheetMargin);
    const double top = sheet_top + U(kSheetMargin);
    const double width = U(kContentWidth);
    const bool has_sections = !report->sections.empty();

    // The sheet's fill has to lie under its content, yet its length depends on that content. So
    // the same painters run once in measure mode, and the height each returns must match what it
    // returns when drawing. The old mode is put back, not simply false, so a caller that is itself
    // measuring stays so.
    const bool saved = measure_only;
    measure_only = true;
    double bottom = top + PaintHeader(left, top, width);
    if (has_sections) bottom += PaintSectionBar(left, bottom, width, true);
    for (std::size_t i = 0; i < report->sections.size(); ++i) {
        bottom += PaintSection(left, bottom, width, static_cast<Int32>(i));
    }
    measure_only = saved;

    if (!measure_only) {
        // The closing section bar is left out of the measured height: its 22 units fit in the 44 +
        // 14 kept below the last section. A short report still gets a full page's height.
        const double length = std::max(bottom + U(kSheetMargin) + U(14) - sheet_top, U(kSheetHeight));
        canvas->FillRect(sheet_left, sheet_top, U(kSheetWidth), length, kRbPageColour);
        canvas->StrokeRect(sheet_left, sheet_top, U(kSheetWidth), length, palette[4], 1.0);
    }
    double at = top + PaintHeader(left, top, width);
    if (has_sections) at += PaintSectionBar(left, at, width, true);
    for (std::size_t i = 0; i < report->sections.size(); ++i) {
        at += PaintSection(left, at, width, static_cast<Int32>(i));
    }
    at += PaintSectionBar(left, at, width, false);
    // at is a screen position already moved up by the scroll. Adding the scroll and taking off y
    // gives a height that doesn't change while scrolling: at 900, scroll 100 and y 44 give 900 +
    // 44 + 24 + 100 - 44 = 1024.
    content_height[0] = at + U(kSheetMargin) + U(kGapAbove) + scroll[0] - y;

    if (selected_block != 0) {
        const RbSection* section = nullptr;
        // A selected id that matches no block paints no panel and leaves the selection as it is.
        if (const RbBlock* block = FindBlock(selected_block, &section)) {
            PaintInspectorPanel(sheet_left + U(kSheetWidth) + U(10), inspector_top, *section, *block);
        }
    }
    canvas->PopClip();
    hit_clip = {0.0, 0.0, 1e9, 1e9};
    PaintScrollBar(kRbHitEditScroll, x + w, y, h, 0);
}

// Needs page_canvas to exist. The result is a clone because page_canvas is drawn over for the next
// page; the caller owns it and must free it. Null means failure, and PaintPages then paints the
// page directly.
BaseBitmap* RbEditor::RenderPagePicture(const RbPageItems& items, Int32 width, Int32 height, double k) {
    if (!page_canvas->Begin(width, height)) return nullptr;
    page_canvas->PaintPage(items, 0, 0, 2 * k, frame_images);
    page_canvas->End();
    const BaseBitmap* drawn = page_canvas->Bitmap();
    // A picture of another size must not be kept: PaintPages would find the mismatch and render it
    // again at each repaint.
    if (!drawn || drawn->GetBw() != width || drawn->GetBh() != height) return nullptr;
    return drawn->GetClone();
}

void RbEditor::PaintPages(double x, double y, double w, double h) {
    if (w <= 1.0) return;
    const std::size_t n = pages ? pages->size() : 0;
    scroll[1] = std::clamp(scroll[1], 0.0, std::max(content_height[1] - h, 0.0));
    canvas->PushClip(x, y, w, h);
    hit_clip = {x, y, x + w, y + h};
    canvas->FillRect(x, y, w, h, palette[1]);
    if (!page_canvas) page_canvas = std::make_unique<RbCanvas>();
    FlushImageCaches();
    // The list only grows. It holds plain owning pointers, so shrinking it here would lose
    // pictures without freeing them.
    if (page_bitmaps.size() < n) page_bitmaps.resize(n, nullptr);
    const double pw = U(kSheetWidth);
    const double ph = U(kSheetHeight);
    const Int32 bw = static_cast<Int32>(Whole(2 * pw));
    const Int32 bh = static_cast<Int32>(Whole(2 * ph));
    // Maps a page width of 595.276 onto the 560 units of the sheet, about 0.941 at scale 1. The
    // cached picture uses twice this factor to match its doubled size.
    const double k = kSheetWidth * scale / 595.276;
    const double left = x + std::max((w - pw) / 2, U(kGapAbove));
    double top = y + U(kGapAbove) - scroll[1];
    double last_bottom = top;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) top = last_bottom + U(kPageGap);
        last_bottom = top + ph;
        // last_bottom has moved on before a page is skipped, so pages out of sight still count in
        // the positions below them and in the content height.
        if (top > y + h || last_bottom < y) continue;
        BaseBitmap*& picture = page_bitmaps[i];
        // A change of scale makes the kept picture the wrong size. The canvas forgets its copies
        // before the picture is freed, and Free sets the pointer to null, which makes the next
        // step render a new one.
        if (picture && (picture->GetBw() != bw || picture->GetBh() != bh)) {
            canvas->ClearImageCache();
            BaseBitmap::Free(picture);
        }
        if (!picture) picture = RenderPagePicture((*pages)[i], bw, bh, k);
        if (picture) {
            canvas->DrawImage(picture, left, top, pw, ph);
        } else {
            // Drawn without a cache, the page needs its own clip to keep items inside its edges.
            // The picture stays null, so the next repaint tries to render it again.
            canvas->PushClip(left, top, pw, ph);
            canvas->PaintPage((*pages)[i], left, top, k, frame_images);
            canvas->PopClip();
        }
        canvas->StrokeRect(left, top, pw, ph, palette[4], 1.0);
    }
    // With no pages last_bottom is still the first page's top, which leaves just the two gaps, 24
    // + 24 units.
    content_height[1] = last_bottom + U(kGapAbove) + scroll[1] - y;
    canvas->PopClip();
    hit_clip = {0.0, 0.0, 1e9, 1e9};
    PaintScrollBar(kRbHitPagesScroll, x + w, y, h, 1);
}

// Walks the block's printed elements in order and turns each page break into the index of the
// wrapped line it stands above. breaks must be in rising element order, because only the next
// unplaced one is compared; the walk ends once all are placed.
std::vector<RbTextPageBar> RbEditor::TextPageBars(const RbFieldRef& field, const std::string& text,
                                                  const std::vector<RbLineSpan>& lines) const {
    if (!page_map || field.kind != kRbFieldBlockText) return {};
    const std::vector<RbPageInBlock> breaks = page_map->PagesInBlock(field.block_id);
    std::vector<RbTextPageBar> bars;
    // A text that continues on a new page is an element per printed line: each line's text is found in
    // the block's text in order, which gives the byte its line begins at.
    std::size_t at = 0;
    std::size_t element = 0;
    for (std::size_t i = 0; i < page_map->entries.size() && bars.size() < breaks.size(); ++i) {
        const RbPageMapEntry& entry = page_map->entries[i];
        if (entry.block_id != field.block_id) continue;
        const auto item = std::find_if(entry.items.begin(), entry.items.end(),
                                       [](const RbPageItem& it) { return it.kind == kRbItemText; });
        std::size_t begins = at;
        if (item != entry.items.end() && !item->text.empty()) {
            // Searching from the end of the last match gives repeated lines their own places: in
            // "ab ab" the first "ab" is found at 0 and the second at 3. Text that isn't found
            // leaves the search position alone.
            const std::size_t found = text.find(item->text, at);
            if (found != std::string::npos) {
                begins = found;
                at = found + item->text.size();
            }
        } else if (element > 0) {
            // An empty line: it begins after the break that ends the line before it.
            if (text.compare(at, 2, "\r\n") == 0)
                at += 2;
            else if (at < text.size() && text[at] == '\n')
                ++at;
            begins = at;
        }
        if (breaks[bars.size()].element == element) {
            const auto line =
                std::upper_bound(lines.begin(), lines.end(), begins,
                                 [](std::size_t b, const RbLineSpan& l) { return b < l.begin; });
            bars.push_back({line == lines.begin() ? 0 : static_cast<std::size_t>(line - lines.begin()) - 1,
                            breaks[bars.size()].page});
        }
        ++element;
    }
    return bars;
}

// A section_id other than 0 adds the page break label and its button; 0 draws a plain page number.
// The band runs 45 units past the text on both sides, one more than the sheet's margin, so it
// covers the sheet's outline.
double RbEditor::PaintPageBar(double x, double y, double w, Int32 page, Int32 section_id) {
    const double height = U(kRbPageBarHeight);
    if (measure_only) return height;
    const double band_left = x - U(45);
    const double band_width = w + U(90);
    const double band_top = y + U(18);
    const double band = U(18);
    const double line = std::max(scale, 1.0);
    canvas->FillRect(band_left, band_top, band_width, band, palette[1]);
    canvas->FillRect(band_left, band_top, band_width, line, palette[4]);
    canvas->FillRect(band_left, band_top + band - line, band_width, line, palette[4]);
    const double px = U(10);
    const double baseline = canvas->CenteredBaseline(band_top, band, kRbStyleUiBold, px);
    if (section_id != 0) {
        const std::string label = "\xE2\xA4\x93 PAGE BREAK";
        const double label_width = canvas->TextWidth(label, kRbStyleUiBold, px);
        canvas->DrawText(x, baseline, label, kRbStyleUiBold, px, palette[11]);
        PaintButton(x + label_width + U(6), y + U(19), U(16), U(16), "\xC3\x97", 10, false, false,
                    kRbOpSectionBreak, section_id, 0, true, false);
    }
    const std::string number = "PAGE " + std::to_string(page);
    canvas->DrawText(x + w - canvas->TextWidth(number, kRbStyleUiBold, px), baseline, number, kRbStyleUiBold,
                     px, palette[7]);
    return height;
}

double RbEditor::PaintSectionBar(double x, double y, double w, bool at_top) {
    const double px = U(10);
    const double section_width = canvas->TextWidth("+ Section", kRbStyleUi, px) + U(22);
    const double page_width = canvas->TextWidth("+ Page break", kRbStyleUi, px) + U(22);
    const double height = U(22);
    if (measure_only) return height;
    // The two rules share what the buttons and gaps leave. With w 472 and buttons 70 and 90 wide,
    // each is (472 - 166 - 12) / 2 = 147; in a narrow space they shrink to 0.
    const double rule = std::max((w - (section_width + page_width + U(6)) - U(12)) / 2, 0.0);
    const double thickness = std::max(scale, 1.0);
    canvas->FillRect(x, y + U(11), rule, thickness, palette[9]);
    canvas->FillRect(x + w - rule, y + U(11), rule, thickness, palette[9]);
    const double bx = x + rule + U(6);
    PaintButton(bx, y + U(1), section_width, U(20), "+ Section", 10, false, false, kRbOpAddSection, 0, 0,
                false, true);
    // hits.back() is the area PaintButton has just added, so nothing may add a hit in between. In
    // arg, 1 stands for the top and 2 is added for a section that starts on the next page, giving
    // 0 to 3.
    hits.back().arg = at_top ? 1 : 0;
    SetTooltip(at_top ? "Insert a new section at the top" : "Add a new section at the end", nullptr);
    PaintButton(bx + section_width + U(6), y + U(1), page_width, U(20), "+ Page break", 10, false, false,
                kRbOpAddSection, 0, 0, false, true);
    hits.back().arg = at_top ? 3 : 2;
    SetTooltip(at_top ? "Insert a new section that starts on the next page"
                      : "Add a new section that starts on the next page",
               nullptr);
    return height;
}

}  // namespace cinema
