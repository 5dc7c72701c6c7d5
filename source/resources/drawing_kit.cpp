/*
 * Draws text and simple shapes into a host area and fits text to a width. The text part rests on
 * one measuring function, whose result places, wraps and shortens strings; the shapes are built
 * from filled rectangles, the rounded ones row by row with an inset computed for each row. Nothing
 * is stored here, but the area's pen and text colours stay as the last call set them.
 */
#include "resources/drawing_kit.h"

#include <algorithm>
#include <cmath>

#include "host/interface_colours.h"

namespace cinema {

namespace {

constexpr const char* kEllipsis = "...";

void Row(GeUserArea* area, Int32 x1, Int32 x2, Int32 y) {
    // Both ends are included, so equal x values paint one pixel.
    area->FillRectangle(x1, y, x2, y);
}

// The corner radius limited to half the height, then to half the width.
Int32 LimitRadius(Int32 radius, Int32 width, Int32 height) {
    // Keeps opposite corners from overlapping: radius 20 in a box 24 wide and 30 high becomes 15,
    // then 12.
    if (2 * radius > height) radius = height / 2;
    if (2 * radius > width) radius = width / 2;
    return radius;
}

// How far row i of a rounded rectangle is inset at both ends.
Int32 CornerInset(Int32 i, Int32 height, Int32 r) {
    // `d` counts rows from the straight part of the side, 1 next to it and r at the outer edge,
    // and the circle is sampled at the middle of the row. With r = 4 and height 20, row 0 has d =
    // 4 and q = 16 - 12.25 = 3.75, whose root rounds to 2, so the inset is 2. Row 19 also has d =
    // 4 and matches it.
    Int32 d = 0;
    if (i < r) {
        d = r - i;
    } else if (i >= height - r) {
        d = r + i - height + 1;
    } else {
        return 0;
    }
    const double q = double(r) * r - (d - 0.5) * (d - 0.5);
    return q > 0.0 ? r - static_cast<Int32>(0.5 + std::sqrt(q)) : r;
}

Vector Mix(double a, const Vector& x, double b, const Vector& y) {
    return x * a + y * b;
}

}  // namespace

Int32 TextWidth(const GeUserArea* area, const std::string& text) {
    // Without an area or text the width is 0, so the callers need no test of their own before
    // measuring.
    return area && !text.empty() ? area->MeasureTextWidth(String(text)) : 0;
}

Int32 DrawTextAdvance(GeUserArea* area, Int32 x, Int32 y, const std::string& text, const Vector& text_colour,
                      const Vector& background) {
    area->SetTextColours(text_colour, background);
    area->DrawText(String(text), x, y, 0);
    // The end of the text, so that the next piece can be drawn straight after it.
    return x + TextWidth(area, text);
}

Int32 DrawTextRightAligned(GeUserArea* area, Int32 right_x, Int32 y, const std::string& text,
                           const Vector& text_colour, const Vector& background) {
    const Int32 w = TextWidth(area, text);
    area->SetTextColours(text_colour, background);
    area->DrawText(String(text), right_x - w, y, 0);
    // The left edge of the text, so that another piece can be set to its left.
    return right_x - w;
}

Int32 DrawTextInBox(GeUserArea* area, const AreaBox& box, Int32 x, Int32 y, const std::string& text,
                    const Vector& text_colour, const Vector* background) {
    // Clipping hides what runs past the box but does not shorten the returned position, which can
    // lie beyond the box's right edge. No earlier clipping region is saved or put back.
    area->SetClippingRegion(box.x, box.y, box.width, box.height);
    if (background) {
        area->SetTextColours(text_colour, *background);
    } else {
        area->SetTextColours(text_colour, kColourTransparent);
    }
    area->DrawText(String(text), x, y, 0);
    area->ClearClippingRegion();
    return x + TextWidth(area, text);
}

namespace {

// The longest head of the word that fits the width, at least its first character.
std::size_t FittingHead(const GeUserArea* area, const std::string& word, Int32 width) {
    std::size_t end = 0;
    for (std::size_t at = 0; at < word.size();) {
        // Steps over UTF-8 continuation bytes (10xxxxxx), so a character is never split.
        std::size_t next = at + 1;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
        // The test on `end` accepts the first character even when it is too wide; without that,
        // WrapText would cut off empty heads for ever.
        if (end > 0 && TextWidth(area, word.substr(0, next)) > width) break;
        end = next;
        at = next;
    }
    return end;
}

}  // namespace

// Fills lines greedily, word by word. Only the blank separates words, and runs of blanks shrink to
// one. At 10 pixels a character and width 50, "aaa bbbbbbb" gives "aaa", "bbbbb" and "bb".
std::vector<std::string> WrapText(const GeUserArea* area, const std::string& text, Int32 width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = text.find(' ', at);
        std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() : blank + 1;
        if (word.empty()) continue;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (TextWidth(area, joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the line goes over lines of its own pieces.
        while (TextWidth(area, word) > width) {
            const std::size_t head = FittingHead(area, word, width);
            lines.push_back(word.substr(0, head));
            word.erase(0, head);
        }
        // The remainder of a split word opens the next line, and following words can still join
        // it.
        line = word;
    }
    // Empty or all-blank text still yields one empty line, so the result has at least one entry.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string ElideText(const GeUserArea* area, const std::string& text, Int32 max_width) {
    if (TextWidth(area, text) <= max_width) return text;
    std::string rest = text;
    for (;;) {
        // The dots are returned even when they alone are wider than the limit.
        if (rest.empty()) return kEllipsis;
        const std::string candidate = rest + kEllipsis;
        if (TextWidth(area, candidate) <= max_width) return candidate;
        // Drop the last character: its continuation bytes and its lead byte.
        while (!rest.empty() && (static_cast<unsigned char>(rest.back()) & 0xC0) == 0x80) rest.pop_back();
        if (!rest.empty()) rest.pop_back();
    }
}

void FillVerticalGradient(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, const Vector& top,
                          const Vector& bottom) {
    if (width <= 0 || height <= 0) return;
    for (Int32 i = 0; i < height; ++i) {
        // Dividing by height - 1 lets the last row reach the bottom colour exactly: five rows use
        // 0, 0.25, 0.5, 0.75 and 1. A single row takes the top colour and avoids 0 / 0.
        const double t = height == 1 ? 0.0 : double(i) / double(height - 1);
        area->SetPen(Mix(1.0 - t, top, t, bottom));
        Row(area, x, x + width - 1, y + i);
    }
}

void FillRoundedRect(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, Int32 radius,
                     const Vector& colour) {
    if (width <= 0 || height <= 0) return;
    area->SetPen(colour);
    const Int32 r = LimitRadius(radius, width, height);
    for (Int32 i = 0; i < height; ++i) {
        const Int32 inset = r > 0 ? CornerInset(i, height, r) : 0;
        Row(area, x + inset, x + width - 1 - inset, y + i);
    }
}

void StrokeRoundedRect(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, Int32 radius,
                       const Vector& colour) {
    // Below three pixels a side there is no interior to leave open, so nothing is drawn.
    if (width < 3 || height < 3) return;
    area->SetPen(colour);
    const Int32 r = LimitRadius(radius, width, height);
    const Int32 right = x + width - 1;
    Int32 above = CornerInset(0, height, r);
    Row(area, x + above, right - above, y);
    for (Int32 i = 1; i < height - 1; ++i) {
        const Int32 inset = CornerInset(i, height, r);
        // In the top corners the inset shrinks from row to row, and each piece reaches back to the
        // previous row's inset to join it. With radius 4 the insets run 2, 1, 0, so row 1 paints 1
        // to 2 and row 2 paints 0 to 1.
        const Int32 reach = std::max(inset, above);
        Row(area, x + inset, x + reach, y + i);
        Row(area, right - reach, right - inset, y + i);
        above = inset;
    }
    const Int32 last = CornerInset(height - 1, height, r);
    Row(area, x + last, right - last, y + height - 1);
}

void FillRectCutCorners(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height, const Vector& colour) {
    if (width <= 0 || height <= 0) return;
    area->SetPen(colour);
    // Two overlapping rectangles, one short of a column at each side and one short of a row at top
    // and bottom, leave out just the four corner pixels. A box with a side of 2 or less is filled
    // whole.
    if (width > 2 && height > 2) {
        area->FillRectangle(x + 1, y, x + width - 2, y + height - 1);
        area->FillRectangle(x, y + 1, x + width - 1, y + height - 2);
    } else {
        area->FillRectangle(x, y, x + width - 1, y + height - 1);
    }
}

void StrokeRectCutCorners(GeUserArea* area, Int32 x, Int32 y, Int32 width, Int32 height,
                          const Vector& colour) {
    if (width < 3 || height < 3) return;
    area->SetPen(colour);
    // The four sides stop one pixel short of each corner, which matches the shape that
    // FillRectCutCorners fills.
    area->FillRectangle(x + 1, y, x + width - 2, y);
    area->FillRectangle(x + 1, y + height - 1, x + width - 2, y + height - 1);
    area->FillRectangle(x, y + 1, x, y + height - 2);
    area->FillRectangle(x + width - 1, y + 1, x + width - 1, y + height - 2);
}

}  // namespace cinema
