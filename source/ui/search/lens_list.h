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

// Gadget 1018.
class LensListArea : public SearchUserArea {
public:
    bool GetMinSize(Int32& width, Int32& height) override;
    void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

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
