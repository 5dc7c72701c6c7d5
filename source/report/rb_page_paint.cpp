/*
 * Paints one page's items, given in points, on a canvas. PaintPage scales each item, shifts it to
 * the page's origin and picks the drawing call by its kind. List order is stacking order, so the
 * page background has to come first.
 */
#include <algorithm>

#include "report/rb_canvas.h"

namespace cinema {

namespace {

// Three sheet units (560 across the A4 width) in points.
constexpr double kDashPoints = 3.0 * 595.276 / 560.0;

}  // namespace

void RbCanvas::PaintPage(const RbPageItems& items, double origin_x, double origin_y, double scale,
                         const RbImageSource& images) {
    const double s = scale;
    for (const RbPageItem& item : items) {
        const double px = origin_x + s * item.x;
        const double py = origin_y + s * item.y;
        if (item.clip) {
            // Popped again after this same item, or it would go on cutting the later ones.
            PushClip(origin_x + s * item.clip_x, origin_y + s * item.clip_y, s * item.clip_w + 1,
                     s * item.clip_h + 1);
        }
        switch (item.kind) {
            case kRbItemFill:
                FillRect(px, py, s * item.w, s * item.h, item.colour);
                break;
            case kRbItemBox:
                if (item.dashed) {
                    DashedRect(px, py, s * item.w, s * item.h, item.colour, s * kDashPoints);
                } else {
                    // The edges are 1 canvas unit thick at every scale and lie inside the
                    // rectangle. With a scaled height of 20 the sides start 1 down and run 18, so
                    // the corners are not painted twice.
                    FillRect(px, py, s * item.w, 1, item.colour);
                    FillRect(px, py + s * item.h - 1, s * item.w, 1, item.colour);
                    FillRect(px, py + 1, 1, s * item.h - 2, item.colour);
                    FillRect(px + s * item.w - 1, py + 1, 1, s * item.h - 2, item.colour);
                }
                break;
            case kRbItemRule:
                // A rule never gets thinner than 1 canvas unit: 1.06 points at scale 0.5 would be
                // 0.53.
                FillRect(px, py, s * item.w, std::max(s * item.line_width, 1.0), item.colour);
                break;
            case kRbItemText:
                DrawText(px, py, item.text, item.bold ? kRbStylePaperBold : kRbStylePaper, s * item.font_size,
                         item.colour);
                break;
            case kRbItemPicture:
                // Calling an empty std::function throws, hence the test.
                if (images)
                    DrawImage(images(item.block_id, item.frame_index), px, py, s * item.w, s * item.h);
                break;
            default:
                break;
        }
        if (item.clip) PopClip();
    }
}

}  // namespace cinema
