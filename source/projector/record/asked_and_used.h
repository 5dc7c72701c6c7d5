// What a projector was asked and what it uses in its place, and why: a lens that is not one of its model's or
// not in the catalogue (the catalogue's lens status), a throw ratio held inside the lens's range, a lens
// shift held inside the image circle. Read once from the object into a plain record; DescribeAdjustments says
// the facts, so that the venue summary and the report's tables say them in the same words.
#pragma once

#include <string>
#include <vector>

#include "host/container.h"
#include "projector/record/held_asks.h"

namespace common_ketra {
class ProjectorDatabase;
}

namespace cinema {

// The lens parameter 1003 and the lens the projector resolves it to.
struct LensAskedAndUsed {
    Int32 asked = 0;
    bool asked_known = false;  // the catalogue has the asked lens
    std::string asked_label;
    Int32 used = 0;
    std::string used_label;  // empty when the catalogue has no such lens
    Int32 status = 0;        // the catalogue's lens status (1 to 5), 0 for a custom projector

    bool operator==(const LensAskedAndUsed&) const = default;
};

struct AskedAndUsed {
    bool custom = false;
    LensAskedAndUsed lens;
    HeldAsk throw_ratio;
    HeldAsk shift_h;  // image widths
    HeldAsk shift_v;
    Int32 matrix_h = 0;  // the resolved matrix, for shifts in percent
    Int32 matrix_v = 0;

    bool operator==(const AskedAndUsed&) const = default;
};

enum class AdjustedFigure : Int32 { Lens = 0, ThrowRatio = 1, ShiftH = 2, ShiftV = 3 };

// One figure the projector uses in place of the one asked, with the sentence that says so.
struct Adjustment {
    AdjustedFigure figure = AdjustedFigure::Lens;
    std::string text;

    bool operator==(const Adjustment&) const = default;
};

// Lens shifts as the summary gives them (image widths, as parameters 2009 and 2010 hold them) or as the
// attributes show them (percent of half the image width and of half the image height).
enum class ShiftUnit { ImageWidths, HalfImagePercent };

// The figures used in place of the asked ones, lens first, then the throw ratio, the horizontal and the
// vertical shift; none when every ask is used as it is.
std::vector<Adjustment> DescribeAdjustments(const AskedAndUsed& facts, ShiftUnit unit);

// The facts of a projector object's container: its lens resolved in the catalogue (none without one), the
// asks its clamps hold while the figure is still the one held, the resolved matrix 60010 and 60011.
AskedAndUsed ReadAskedAndUsed(const BaseContainer& container,
                              const common_ketra::ProjectorDatabase* database);

// The end of the summary's shift line: whether the image fits the image circle, or that the lens publishes
// none, so that the shift is not checked.
std::string ShiftCheckText(bool zone_known, bool fits);

}  // namespace cinema
