/*
 * Lays out the lens-shift pads of a view: which projectors show one, where each cell lies and how
 * shift units map to pixels inside it. PlaceShiftPad collects the document's pads, has
 * LayoutShiftPadGrid size one common grid and picks the cell by the object's place in the
 * collection. LayoutShiftPad then fits the zone into that cell. The layout is computed afresh on
 * each call, so showing, hiding or selecting one projector can move the pads of others.
 */
#include "projector/object/shift_pad.h"

#include <algorithm>
#include <cmath>

#include "projector/object/projector_generator.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Margins of the pads' free area in the view: left, top, right, bottom.
constexpr Float kMarginLeft = 12.0;
constexpr Float kMarginTop = 40.0;
constexpr Float kMarginRight = 12.0;
constexpr Float kMarginBottom = 42.0;
constexpr Float kColumnGap = 6.0;
constexpr Float kRowGap = 12.0;
constexpr Float kSmallestPad = 34.0;
constexpr Int32 kMostColumns = 10;
constexpr Int32 kMostRowsBeforeThree = 4;
// Below the label size: label gap, title, secondary line and padding.
constexpr Float kHeaderExtra = 4.0 + 10.0 + 13.0 + 8.0;

// The frame of the view, or the one taken when no view is given.
struct ViewFrame {
    Int32 left = 0;
    Int32 top = 0;
    Int32 right = 640;
    Int32 bottom = 480;
};

Float HeaderHeight() {
    return ProjectorPreferences::GetReal1011() + kHeaderExtra;
}

// The bounding box of the zone's points.
struct ZoneBox {
    Float min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
    Float CentreX() const { return (min_x + max_x) / 2.0; }
    Float CentreY() const { return (min_y + max_y) / 2.0; }
};

ZoneBox BoundingBox(const std::vector<common_ketra::Point2D>& points) {
    // Needs at least one point, because front is undefined on an empty vector; LayoutShiftPad
    // returns earlier for an empty zone.
    ZoneBox box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const common_ketra::Point2D& p : points) {
        box.min_x = std::min(box.min_x, p.x);
        box.min_y = std::min(box.min_y, p.y);
        box.max_x = std::max(box.max_x, p.x);
        box.max_y = std::max(box.max_y, p.y);
    }
    return box;
}

}  // namespace

void CollectShiftPadProjectors(BaseObject* first, std::vector<BaseObject*>& out) {
    WalkObjectTree(first, [&out](BaseObject* op) {
        const BaseContainer* bc = op->GetDataInstance();
        if (op->GetType() == kProjectorObjectId && bc && bc->GetBool(kShowShiftPad) &&
            (bc->GetBool(kShowUnselected) || op->GetBit(BIT_ACTIVE))) {
            out.push_back(op);
        }
        return true;
    });
}

ShiftPadGridLayout LayoutShiftPadGrid(const BaseDraw* view, Int32 count, const OverlayPlacement& placement) {
    ViewFrame frame;
    if (view) view->GetFrame(&frame.left, &frame.top, &frame.right, &frame.bottom);
    ShiftPadGridLayout grid;
    grid.valid = view != nullptr;
    grid.ranges_valid = grid.valid;
    const Int32 n = std::max(count, 1);
    const Float g = kShiftPadBaseSize * placement.scale;
    const Float f = HeaderHeight();

    const Float tx = kShiftPadCellFactor * g;
    const Float ty = tx + f;
    const Float lx = frame.left + kMarginLeft;
    const Float ly = frame.top + kMarginTop;
    const Float ox = frame.right - kMarginRight;
    const Float oy = frame.bottom - kMarginBottom;
    // The upper limits never fall below the lower ones, so in a view too small for the pad the
    // range shrinks to the top left margin.
    const Float ux = std::max(ox - tx, lx);
    const Float uy = std::max(oy - ty, ly);
    // The placement is a fraction of the free range. With a frame from 0 to 640 and tx = 150 the
    // range is 12 to 478, and 0.5 gives 245.
    const Float mx = (ux - lx) * placement.x + lx;
    const Float my = (uy - ly) * placement.y + ly;
    grid.x_low = lx;
    grid.x_high = ux;
    grid.y_low = ly;
    grid.y_high = uy;
    grid.anchored_x = mx;
    grid.anchored_y = my;
    grid.full_width = tx;
    grid.full_height = ty;
    grid.right_side = (frame.left + frame.right) / 2.0 < mx + tx / 2.0;
    grid.lower_side = (frame.top + frame.bottom) / 2.0 < my + ty / 2.0;

    // The grid grows from the anchored pad towards the far side of the free area.
    const Float available_x = grid.right_side ? tx + mx - lx : ox - mx;
    const Float available_y = grid.lower_side ? ty + my - ly : oy - my;
    // Keeps the lower bound at or below the wanted size g, so a pad scaled below 34 is not
    // enlarged.
    const Float smallest = std::min(kSmallestPad, g);
    Int32 columns = 1;
    if (available_x > 0.0) {
        // Cells of width w need columns * (w + 6) - 6 pixels, hence the added gap: w = 44 in 294
        // pixels gives 300 / 50 = 6. The limit is applied before the cast, so a huge quotient
        // cannot overflow Int32.
        const Float fit =
            std::floor((available_x + kColumnGap) / (kShiftPadCellFactor * smallest + kColumnGap));
        columns = fit >= kMostColumns ? kMostColumns : static_cast<Int32>(std::max(fit, 1.0));
    }
    columns = std::min({columns, n, kMostColumns});
    Int64 rows = (Int64{n} + columns - 1) / columns;
    if (rows >= kMostRowsBeforeThree) {
        // Four or more rows are spread over three instead, even past kMostColumns: 20 pads in 5
        // columns become 7 columns, and 40 pads become 14.
        columns = static_cast<Int32>((Int64{n} + 2) / 3);
        rows = 3;
    } else {
        rows = std::max<Int64>(rows, 1);
    }
    // This and by_width solve the step formulas below for the size; one gap is added to the space
    // because the last cell has none after it.
    const Float by_height =
        ((available_y + kRowGap) / static_cast<Float>(rows) - f - kRowGap) / kShiftPadCellFactor;
    const Float by_width = ((available_x + kColumnGap) / columns - kColumnGap) / kShiftPadCellFactor;
    // The smallest size wins over the fit, so a crowded grid can reach beyond the free area.
    const Float size = std::max(std::min({by_height, by_width, g}), smallest);

    grid.count = n;
    grid.columns = columns;
    grid.size = size;
    grid.step_x = kShiftPadCellFactor * size + kColumnGap;
    grid.step_y = f + kShiftPadCellFactor * size + kRowGap;
    grid.half_cell = kShiftPadCellFactor * size / 2.0;
    grid.header_height = f;
    return grid;
}

HandleStripLayout LayoutHandleStrip(Float cx, Float cy, Float r, bool expanded) {
    const Float e = ProjectorPreferences::GetReal1011();
    const Float room = 2.0 * r + 2.0;
    HandleStripLayout strip;
    // The floor of 10 is applied last, so it holds even when the preferred size e is smaller.
    const Float k = std::max(std::min((room - 16.0) / kHandleStripSlots, e), 10.0);
    const Float q = std::max((room - kHandleStripSlots * k) / (kHandleStripSlots - 1), 4.0);
    strip.icon_size = k;
    strip.gap = q;
    strip.first_icon_x = cx - (kHandleStripSlots * k + (kHandleStripSlots - 1) * q) / 2.0 + k / 2.0;
    strip.icon_y = cy - r - 4.0 - k / 2.0;
    // With cy = 200, r = 50 and k = 16 the icons centre on 138 and the title sits at 107;
    // collapsed, the title drops to 133 and the secondary line to 156, below the circle's top
    // edge.
    strip.title_y = expanded ? (cy - r - 4.0 - k - 10.0) - 13.0 : (cy - r - 4.0) - 13.0;
    strip.secondary_y = expanded ? cy - r - 4.0 - k - 2.0 : cy - r - 4.0 + 10.0;
    strip.frame_left = cx - r - 4.0;
    strip.frame_right = cx + r + 4.0;
    strip.frame_top = strip.title_y - 3.0;
    strip.frame_bottom = cy + r + 4.0;
    strip.pad_left = cx - r;
    strip.pad_diameter = 2.0 * r;
    return strip;
}

ShiftPadRect ShiftPadImageRect(const ShiftPadLayout& pad, Float h, Float v, Float image_height) {
    const Float a = image_height > 1e-6 ? image_height : 1.0;
    const Float s = pad.scale;
    // Screen y runs down, so a larger v lies higher. Origin (100, 100), scale 50, h = v = 0 and a
    // height of 0.6 give 75, 85, 125, 115.
    return {pad.origin_x + std::round((h - 0.5) * s), pad.origin_y - std::round((v + a / 2.0) * s),
            pad.origin_x + std::round((h + 0.5) * s), pad.origin_y - std::round((v - a / 2.0) * s)};
}

ShiftPadPlacement ProjectorGenerator::PlaceShiftPad(BaseObject* object, const BaseDraw* view) const {
    std::vector<BaseObject*> pads;
    if (BaseDocument* document = object ? object->GetDocument() : nullptr) {
        CollectShiftPadProjectors(document->GetFirstObject(), pads);
    }
    const auto found = std::find(pads.begin(), pads.end(), object);
    // An object that was not collected takes the first cell.
    const Int32 index = found == pads.end() ? 0 : static_cast<Int32>(found - pads.begin());
    const Int32 count = std::max(static_cast<Int32>(pads.size()), 1);
    const ShiftPadGridLayout grid = LayoutShiftPadGrid(view, count, ProjectorPreferences::OverlayPlacement());
    const Int32 column = index % grid.columns;
    const Int32 row = index / grid.columns;

    ShiftPadPlacement placement;
    // On the right side columns count back from the right edge of the anchored pad, otherwise
    // forward from its left edge. With 3 columns, index 4 is column 1, row 1.
    placement.x = grid.right_side ? grid.anchored_x + grid.full_width - grid.half_cell - column * grid.step_x
                                  : grid.anchored_x + grid.half_cell + column * grid.step_x;
    placement.y = grid.lower_side ? grid.anchored_y + grid.full_height - grid.half_cell - row * grid.step_y
                                  : grid.anchored_y + grid.header_height + grid.half_cell + row * grid.step_y;
    placement.size = grid.size;
    placement.count = count;
    placement.index = index;
    return placement;
}

ShiftPadLayout ProjectorGenerator::LayoutShiftPad(BaseObject* object, const BaseDraw* view) const {
    ShiftPadLayout pad;
    if (shift_zone_points.empty() || !view) return pad;
    const ZoneBox box = BoundingBox(shift_zone_points);
    const Float c = shift_zone_width > 1e-6 ? shift_zone_width : box.max_x - box.min_x;
    const ShiftPadPlacement p = PlaceShiftPad(object, view);
    // Pixels per shift unit: a size of 80 for a zone 1.6 wide gives 50. A zone without width falls
    // back to 1.
    Float s = c > 1e-6 ? p.size / c : 1.0;
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (bc && bc->GetInt32(kProjectorKind) != 0 && c > 1e-6) {
        // A custom zone may reach far past the image: the whole zone is brought inside the cell.
        Float reach = 0.0;
        for (const common_ketra::Point2D& q : shift_zone_points) {
            reach = std::max(reach, std::hypot(q.x - box.CentreX(), q.y - box.CentreY()));
        }
        // This turns s into the cell width divided by 2 * reach, so the farthest point ends on a
        // circle that just fits the cell.
        if (kShiftPadCellFactor * c < 2.0 * reach) s *= kShiftPadCellFactor * c / (2.0 * reach);
    }
    pad.scale = s;
    // The origin is the pixel of shift (0, 0), chosen so that the centre of the zone's box lands
    // on the cell's centre; rounding keeps it on a whole pixel.
    pad.origin_x = std::round(p.x - box.CentreX() * s);
    pad.origin_y = std::round(p.y + box.CentreY() * s);
    pad.centre_x = p.x;
    pad.centre_y = p.y;
    Float total = 0.0;
    for (const common_ketra::Point2D& q : shift_zone_points) {
        total +=
            std::hypot(pad.origin_x + std::round(q.x * s) - p.x, pad.origin_y - std::round(q.y * s) - p.y);
    }
    pad.mean_radius = total / static_cast<Float>(shift_zone_points.size());
    pad.count = p.count;
    pad.valid = true;
    return pad;
}

bool ProjectorGenerator::ShiftPadGripPoint(BaseObject* object, const BaseDraw* view, Float& x,
                                           Float& y) const {
    // Without a zone the grip follows the cell alone, even when there is no view: size 100 at
    // (300, 200) puts it at (369, 269). With a zone, a missing view returns false.
    if (shift_zone_points.empty()) {
        const ShiftPadPlacement p = PlaceShiftPad(object, view);
        const Float e = 0.65 * p.size;
        x = p.x + e + 4.0;
        y = p.y + e + 4.0;
        return true;
    }
    const ShiftPadLayout pad = LayoutShiftPad(object, view);
    if (!pad.valid) return false;
    x = pad.centre_x + pad.mean_radius + 4.0;
    y = pad.centre_y + pad.mean_radius + 4.0;
    return true;
}

}  // namespace cinema
