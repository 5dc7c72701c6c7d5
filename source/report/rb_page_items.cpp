/*
 * Builds drawing records in sheet units and converts them to points. The Add functions append to
 * the caller's list, and both the canvas and the PDF draw a list in its order, so later items
 * cover earlier ones. The three placing functions differ only in the shift they hand to
 * RbToPagePoints, which works on a copy.
 */
#include "report/rb_page_items.h"

#include "report/rb_text.h"

namespace cinema {

void RbAddFill(RbPageItems& items, double x, double y, double w, double h, const RbColour& colour) {
    RbPageItem& item = items.emplace_back();
    item.kind = kRbItemFill;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.colour = colour;
}

void RbAddRule(RbPageItems& items, double y, const RbColour& colour) {
    RbPageItem& item = items.emplace_back();
    item.kind = kRbItemRule;
    item.y = y;
    // x stays 0, the body's left edge. Both painters take the thickness from line_width; h only
    // repeats it.
    item.w = kRbBodyWidth;
    item.h = 1.0;
    item.line_width = 1.0;
    item.colour = colour;
}

void RbAddText(RbPageItems& items, double x, double y, const std::string& text, double font_size, bool bold,
               const RbColour& colour) {
    if (text.empty()) return;
    RbPageItem& item = items.emplace_back();
    item.kind = kRbItemText;
    item.x = x;
    item.y = y;
    item.w = RbTextWidth(text, font_size, bold);
    item.colour = colour;
    item.text = text;
    item.font_size = font_size;
    item.bold = bold;
}

RbPageItem RbToPagePoints(const RbPageItem& item, double dx, double dy) {
    RbPageItem page = item;
    const double k = RbPointsPerUnit;
    // The shift is in sheet units, so it comes before the scaling: x 0 with dx 44 gives 46.77
    // points.
    page.x = (item.x + dx) * k;
    page.y = (item.y + dy) * k;
    page.w = item.w * k;
    page.h = item.h * k;
    page.line_width = item.line_width * k;
    page.font_size = item.font_size * k;
    page.clip_x = (item.clip_x + dx) * k;
    page.clip_y = (item.clip_y + dy) * k;
    page.clip_w = item.clip_w * k;
    page.clip_h = item.clip_h * k;
    return page;
}

RbPageItem RbElementItemToPage(const RbPageItem& item, double offset) {
    return RbToPagePoints(item, kRbMargin, kRbMargin + offset);
}

RbPageItem RbFooterItemToPage(const RbPageItem& item) {
    // Footer y values already count from the sheet's top, so only x gets the margin.
    return RbToPagePoints(item, kRbMargin, 0.0);
}

RbPageItem RbSheetItemToPage(const RbPageItem& item) {
    return RbToPagePoints(item, 0.0, 0.0);
}

}  // namespace cinema
