/*
 * Draws the manager's glyphs from filled rectangles and ellipses laid out on a grid of 13 units,
 * so that an offset of n units becomes n * s / 13 pixels, with lower limits that keep small sizes
 * legible. The shape helpers paint with whatever pen is current, so each glyph sets its pen before
 * calling them. DrawHandleIcon asks the cache for a bitmap first and falls back to a drawn glyph
 * when it gets none. Parts are painted back to front, so the order of the fills within a glyph
 * matters.
 */
#include "ui/manager/manager_glyphs.h"

#include <algorithm>
#include <cstdlib>

#include "projector/assembly/generated_images.h"
#include "resources/drawing_kit.h"

namespace cinema {

namespace {

void Fill(GeUserArea* area, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    area->FillRectangle(x1, y1, x2, y2);
}

void Disc(GeUserArea* area, Int32 cx, Int32 cy, Float radius) {
    area->FillEllipseAt(cx, cy, radius, radius);
}

}  // namespace

// The three icons are made together, on the first call or when the size differs from the last one,
// even for a type out of range. The cache owns the bitmaps, so a returned pointer must not be kept
// across a call with another size.
const BaseBitmap* HandleIconCache::Icon(Int32 type, Int32 size) {
    if (size != size_) {
        for (BitmapHandle& b : bitmaps_) b.reset();
        size_ = size;
    } else if (built_) {
        return type >= 0 && type < 3 ? bitmaps_[static_cast<std::size_t>(type)].get() : nullptr;
    }
    // Set before the icons are made, so an icon that could not be made stays null and is not tried
    // again until the size changes.
    built_ = true;
    ++builds_;
    for (Int32 k = 0; k < 3; ++k) bitmaps_[static_cast<std::size_t>(k)].reset(WhiteIcon(k, size));
    return type >= 0 && type < 3 ? bitmaps_[static_cast<std::size_t>(type)].get() : nullptr;
}

// Steps along the longer axis, so neighbouring squares leave no gap. From (0,0) to (6,3) with t =
// 2, n is 6 and step 3 fills the square from (2,0) to (3,1).
void DrawThickLine(GeUserArea* area, Int32 px, Int32 py, Int32 qx, Int32 qy, Int32 t) {
    const Int32 dx = qx - px, dy = qy - py;
    const Int32 n = std::max(std::abs(dx), std::abs(dy));
    // Equal end points would divide by zero below; one square starting at P stands for the line.
    if (n == 0) {
        Fill(area, px, py, px + t - 1, py + t - 1);
        return;
    }
    for (Int32 k = 0; k <= n; ++k) {
        const Int32 x = px + k * dx / n - t / 2;
        const Int32 y = py + k * dy / n - t / 2;
        Fill(area, x, y, x + t - 1, y + t - 1);
    }
}

// With s = 26 on centre (13,13) the box starts at (0,0) and the strokes run (4,14) to (10,20) to
// (22,6), 4 pixels thick. Both strokes share the middle point, so the corner stays closed.
void DrawCheckMark(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& colour) {
    Int32 t = 2 * s / 13;
    if (t < 3) t = 2;
    const Int32 x0 = cx - s / 2, y0 = cy - s / 2;
    area->SetPen(colour);
    const Int32 mx = x0 + 5 * s / 13, my = y0 + 10 * s / 13;
    DrawThickLine(area, x0 + 2 * s / 13, y0 + 7 * s / 13, mx, my, t);
    DrawThickLine(area, mx, my, x0 + 11 * s / 13, y0 + 3 * s / 13, t);
}

// With s = 13 the bulb has radius 4 around cy - 2, the collar fills rows cy + 1 to cy + 3, and
// single lines follow at cy + 5 and cy + 7.
void DrawLampGlyph(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& colour) {
    Int32 b = 8 * s / 13;
    if (b <= 5) b = 5;
    area->SetPen(colour);
    Disc(area, cx, cy - 2 * s / 13, b / 2.0);
    const Int32 top = cy + s / 13;
    Fill(area, cx - b / 3, top, cx + b / 3, top + std::max(2, 3 * s / 13) - 1);
    Fill(area, cx - b / 3, cy + 5 * s / 13, cx + b / 3, cy + 5 * s / 13);
    Fill(area, cx - b / 4, cy + 7 * s / 13, cx + b / 4, cy + 7 * s / 13);
}

void DrawCameraGlyph(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& colour,
                     const Vector& lens) {
    const Int32 w = std::max(9, 12 * s / 13), h = std::max(6, 8 * s / 13);
    const Int32 x0 = cx - w / 2, y0 = cy - h / 2, t = std::max(1, 2 * s / 13);
    area->SetPen(colour);
    Fill(area, x0 + w / 4, y0 - t + 1, x0 + w / 4 + w / 3 - 1, y0);
    Fill(area, x0, y0 + 1, x0 + w - 1, y0 + h);
    // The lens goes on after the body, which would cover it otherwise.
    area->SetPen(lens);
    Disc(area, cx, cy + 1, (h / 2) * 0.5);
}

void DrawLockGlyph(GeUserArea* area, Int32 cx, Int32 cy, Int32 s, const Vector& outline, const Vector& body) {
    const Int32 w = std::max(7, 10 * s / 13), h = std::max(4, 7 * s / 13);
    // e is the height left above the body for the shackle: s = 13 gives h = 7 and e = 6. At e = 1
    // or less there is no room for its legs and they are left out.
    const Int32 x0 = cx - w / 2, y0 = cy - s / 2, e = s - h;
    const Int32 xl = x0 + w / 4, xr = x0 + w - w / 4 - 1;
    area->SetPen(outline);
    if (e > 1) {
        Fill(area, xl, y0 + 1, xl, y0 + e - 1);
        Fill(area, xr, y0 + 1, xr, y0 + e - 1);
    }
    if (w - w / 2 > 0) Fill(area, xl, y0, xl + (w - w / 2) - 1, y0);
    area->SetPen(body);
    Fill(area, x0, y0 + e, x0 + w - 1, y0 + e + h - 1);
    StrokeRectCutCorners(area, x0, y0 + e, w, h, outline);
}

void DrawHandleIcon(GeUserArea* area, HandleIconCache& cache, const ListPalette& palette, Int32 type,
                    Int32 cx, Int32 cy, Int32 s, const Vector& background, bool enabled) {
    const Vector& colour = enabled ? palette.heading : palette.faintText;
    const BaseBitmap* icon = cache.Icon(type, s);
    // A bitmap with no width or height counts as no icon, and the glyph below is drawn instead.
    if (icon && icon->GetBw() > 0 && icon->GetBh() > 0) {
        area->SetPen(background);
        area->DrawBitmap(*icon, cx - s / 2, cy - s / 2, s, s);
        return;
    }
    switch (type) {
        case kHandleIconScreenWidth: {
            const Int32 w = std::max(9, s), h = std::max(6, 9 * s / 13), x0 = cx - w / 2;
            StrokeRectCutCorners(area, x0, cy - h / 2, w, h, colour);
            area->SetPen(colour);
            Fill(area, x0 + 2, cy, x0 + w - 3, cy);
            Fill(area, x0 + 2, cy - 1, x0 + 2, cy + 1);
            Fill(area, x0 + w - 3, cy - 1, x0 + w - 3, cy + 1);
            break;
        }
        case kHandleIconLensShift: {
            // With s = 13 the ring is 9 pixels across, the hub 3 and the four ticks outside the
            // ring 2 long.
            Int32 c = 9 * s / 13;
            if (c <= 7) c = 7;
            area->SetPen(background);
            Disc(area, cx, cy, c / 2.0);
            area->SetPen(colour);
            area->StrokeEllipseAt(cx, cy, c / 2.0, c / 2.0);
            Int32 q = 3 * s / 13;
            if (q < 3) q = 2;
            Disc(area, cx, cy, q / 2.0);
            Int32 m = 2 * s / 13;
            if (m < 3) m = 2;
            const Int32 half = c / 2;
            Fill(area, cx - half - m, cy, cx - half - 1, cy);
            Fill(area, cx + half, cy, cx + half + m - 1, cy);
            Fill(area, cx, cy - half - m, cx, cy - half - 1);
            Fill(area, cx, cy + half, cx, cy + half + m - 1);
            break;
        }
        case kHandleIconBanking: {
            const Int32 r = std::max(4, 5 * s / 13), t = std::max(2, 2 * s / 13);
            area->SetPen(colour);
            DrawThickLine(area, cx - r, cy, cx + r, cy, t);
            Disc(area, cx, cy, std::max(3, 4 * s / 13) / 2.0);
            break;
        }
        default:
            break;
    }
}

}  // namespace cinema
