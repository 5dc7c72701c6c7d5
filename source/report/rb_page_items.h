// What the report layout draws: a flat list of page items (fills, box outlines, rules, texts and frame
// pictures), the A4 sheet they are laid out on, and the builders that make them.
//
// Coordinates: an item is made in element space (sheet units, origin at the top-left corner of the page body
// at the top of its flow element, y downward), placed on the sheet (sheet units, origin at the sheet's top
// left) and converted to page space (the same in points). Only the PDF writer turns y upward.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/types.h"

namespace cinema {

class BaseBitmap;

// Points per sheet unit: an A4 sheet is 560 x 792 units, 595.276 x 841.89 points.
inline constexpr double RbPointsPerUnit = 595.276 / 560.0;

// The sheet, in sheet units.
inline constexpr double kRbSheetWidth = 560.0;
inline constexpr double kRbSheetHeight = 792.0;
inline constexpr double kRbMargin = 44.0;  // left and top
inline constexpr double kRbBodyWidth = 472.0;
inline constexpr double kRbBodyHeight = 684.0;
inline constexpr double kRbBodyRight = kRbSheetWidth - kRbMargin;
inline constexpr double kRbFooterRuleY = 748.6;
inline constexpr double kRbFooterBaseline = 764.44;
inline constexpr double kRbFooterFontSize = 8.0;

// A colour, each component 0 to 1.
struct RbColour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    bool operator==(const RbColour&) const = default;
};

inline constexpr RbColour kRbPageColour{0.953, 0.953, 0.953};

// Item kinds; any other kind draws nothing.
enum RbItemKind : Int32 {
    kRbItemFill = 0,
    kRbItemBox = 1,      // outline of the rectangle, solid or dashed
    kRbItemRule = 2,     // a bar from (x, y), w long and line width thick, growing downward
    kRbItemText = 3,     // y is the baseline, w the measured width
    kRbItemPicture = 4,  // the picture of (block id, frame index), covering the rectangle, clipped to it
};

struct RbPageItem {
    Int32 kind = kRbItemFill;
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    RbColour colour;
    double line_width = 0.5;
    bool dashed = false;
    std::string text;  // UTF-8
    double font_size = 10.0;
    bool bold = false;
    Int32 block_id = 0;
    Int32 frame_index = 0;
    bool clip = false;
    double clip_x = 0.0;
    double clip_y = 0.0;
    double clip_w = 0.0;
    double clip_h = 0.0;

    bool operator==(const RbPageItem&) const = default;
};

using RbPageItems = std::vector<RbPageItem>;

// The picture of a frame (block id, frame index), or null when it has none. The caller does not own it; it
// stays valid until the caller's paint or export has finished. An empty source has no picture for any frame.
using RbImageSource = std::function<BaseBitmap*(Int32 block_id, Int32 frame_index)>;

// A fill of (x, y, w, h) in the colour.
void RbAddFill(RbPageItems& items, double x, double y, double w, double h, const RbColour& colour);
// A rule across the body width at y: 472 long, 1 thick.
void RbAddRule(RbPageItems& items, double y, const RbColour& colour);
// A text at x with its baseline at y, measured in Helvetica (bold: Helvetica-Bold); nothing for an empty
// text.
void RbAddText(RbPageItems& items, double x, double y, const std::string& text, double font_size, bool bold,
               const RbColour& colour);

// The item moved by (dx, dy) sheet units (its clip rectangle too) and converted to points: every coordinate,
// length, the line width and the font size times RbPointsPerUnit.
RbPageItem RbToPagePoints(const RbPageItem& item, double dx, double dy);
// An element-space item of an element placed `offset` units below the top of the page body.
RbPageItem RbElementItemToPage(const RbPageItem& item, double offset);
// A footer item (x from the body's left edge, y from the sheet's top).
RbPageItem RbFooterItemToPage(const RbPageItem& item);
// A sheet-space item (the page background).
RbPageItem RbSheetItemToPage(const RbPageItem& item);

}  // namespace cinema
