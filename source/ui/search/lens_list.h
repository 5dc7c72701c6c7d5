// The lens list beside the datasheet: one row per lens of the selected model with its throw-ratio range as a
// bar on the model's common scale, the range as text and, with the lens-loss preference on, the loss at both
// ends of the zoom. A click selects a lens, a double click adds the model with it.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"
#include "ui/search/search_state.h"
#include "ui/search/search_user_area.h"

namespace cinema {

// The action a lens row sends.
inline constexpr Int32 kActionLensRow = 6;

// The bar's track and outline, and the segment of a lens that is not selected (both themes).
inline const Vector kBarTrack(0.216, 0.325, 0.435);
inline const Vector kBarFill(0.639, 0.788, 0.937);

// A range bar: the track with cut corners, and the segment from `low` to `high` on the linear scale, at
// least two pixels wide and cut to the track; only the track for a degenerate scale or a range whose upper
// end is not positive.
void DrawRangeBar(GeUserArea* area, Int32 x, Int32 y, Int32 w, Int32 h, double scaleMin, double scaleMax,
                  double low, double high, const Vector& fill, const Vector& outline, const Vector& segment);

// "12.0 %": one decimal, whatever the locale.
std::string FormatLossPercent(double value);

// Gadget 1018.
class LensListArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

    // The column positions for the inner width, from the rows' names and the lens-loss preference.
    void LayoutLensColumns(Int32 innerWidth);
    void DrawLensRow(const LensRow& row, Int32 index, Int32 innerWidth, Int32 y, Int32 rowHeight, Int32 h4);
    // The lines of a row's name: cut short to its column, or, for the selected lens, its whole name over as
    // many lines as it needs; the row is as tall as they are.
    std::vector<std::string> NameLines(const LensRow& row);
    Int32 LensRowHeight(const LensRow& row, Int32 rowHeight);
    // The two bands over the rows: "LENSES" with the count and range, then the column captions.
    void DrawLensListHeader(Int32 innerWidth, Int32 rowHeight, Int32 h7, Int32 h4);
    // The loss at both ends of the zoom: one centred text when both are the same.
    void DrawLensLoss(const LensRow& row, Int32 textY, const Vector& background);

    std::vector<LensRow> rows;
    double scaleMin = 0.0;
    double scaleMax = 1.0;
    std::string rangeText = "-";
    Int32 barX = 0;
    Int32 barWidth = 0;
    Int32 rangeRight = 0;
    Int32 lossX = 0;
    Int32 lossWidth = 0;       // 0: no loss column
    Int32 preferredWidth = 0;  // 0: automatic
};

}  // namespace cinema
