// The layout of dialogs: elements (gadgets and groups) with layout flags and minimum sizes, each group
// placing its elements in a grid of columns filled row by row, inside its border space and with its spacing
// between columns and rows. A dialog describes groups and flags, never positions: the solver gives every
// element its rectangle in window pixels, and the spare room of a window larger than the minimum goes to the
// columns and rows whose elements scale.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "host/types.h"

namespace cinema {

// Layout flags. Vertical, bits 0-2: centred in the cell (0), top, bottom, fit (the element takes its cell's
// height), and scale (its row takes a share of the spare height). Horizontal, bits 3-5: the same (left,
// right, fit; scale gives its column a share of the spare width).
inline constexpr Int32 BFV_CENTER = 0;
inline constexpr Int32 BFV_TOP = 1;
inline constexpr Int32 BFV_BOTTOM = 2;
inline constexpr Int32 BFV_FIT = 3;
inline constexpr Int32 BFV_SCALE = 4;
inline constexpr Int32 BFV_SCALEFIT = 7;
inline constexpr Int32 BFH_CENTER = 0;
inline constexpr Int32 BFH_LEFT = 8;
inline constexpr Int32 BFH_RIGHT = 16;
inline constexpr Int32 BFH_FIT = 24;
inline constexpr Int32 BFH_SCALE = 32;
inline constexpr Int32 BFH_SCALEFIT = 56;

struct LayoutRect {
    Int32 x = 0;
    Int32 y = 0;
    Int32 width = 0;
    Int32 height = 0;

    bool Contains(Int32 px, Int32 py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
    Int32 width = 0;
    Int32 height = 0;

    bool operator==(const LayoutSize&) const = default;
};

// One element of a layout. Elements are listed with every group before the elements that lie in it, and
// the elements of a group in their order; element 0 is the root group.
struct LayoutElement {
    Int32 parent = -1;  // the index of the group it lies in; -1 for the root
    Int32 flags = 0;
    Int32 min_width = 0;  // a gadget: its content and asked size; a group: its asked size
    Int32 min_height = 0;
    bool group = false;
    // Groups only.
    Int32 columns = 1;
    std::array<Int32, 4> border{};  // left, top, right, bottom
    Int32 space_x = 0;              // between columns
    Int32 space_y = 0;              // between rows
    // A hidden element takes no room and is not placed (its rectangle and those inside it stay empty).
    bool hidden = false;
    // Groups only: a scroll group's content takes its minimum height whatever the group's height, and the
    // group asks no more height than its own asked size (the content scrolls in it). While the content is
    // taller than the group, a strip of kScrollBarWidth at the group's right holds its bar, and the content
    // lies `scroll_y` pixels up (kept by the solver within 0 and the height hidden).
    bool scroll_vertical = false;
    Int32 scroll_y = 0;
    Int32 content_height = 0;  // the solver's answer: the scroll group's content height
    LayoutRect rect;           // the solver's answer
};

// The width of a scroll group's bar, which the group's minimum width includes, and its thumb's least length.
inline constexpr Int32 kScrollBarWidth = 12;
inline constexpr Int32 kScrollThumbMinimum = 16;

// The vertical bar of a scroll group, in window pixels: shown while the content is taller than the group's
// inside; the thumb's length is the track's share that the group shows (at least kScrollThumbMinimum), its
// place the share scrolled past.
struct ScrollGroupBar {
    bool shown = false;
    LayoutRect track;
    LayoutRect thumb;
    Int32 offset = 0;   // scroll_y
    Int32 visible = 0;  // the height of the group's inside
    Int32 content = 0;  // the content's height
};
// The bar of a solved scroll group (not shown for another element).
ScrollGroupBar ScrollBarOfGroup(const LayoutElement& group);

// The smallest size of every element: a gadget's minimum; for a group its border, the widest element of
// each column, the tallest of each row and the spacing between them, at least its asked size.
std::vector<LayoutSize> MinimumLayoutSizes(const std::vector<LayoutElement>& elements);

// Whether the element and every group it lies in are shown.
bool LayoutElementShown(const std::vector<LayoutElement>& elements, std::size_t index);

// Places the root group in a window of the size (grown to the root's minimum where it is smaller) and every
// other element in its cell of its group's grid: spare width and height are shared equally by the columns
// and rows that hold an element with the scale flag (a group's single column takes its whole width); in its
// cell an element takes its minimum size, aligned by its flags, or the whole cell along an axis with the fit
// flag. Hidden elements are left out of their group's grid. Answers the window size used.
LayoutSize SolveLayout(std::vector<LayoutElement>& elements, Int32 width, Int32 height);

}  // namespace cinema
