// The handle icons of the viewport: one process-wide set of five bitmaps, loaded on first use and kept for
// the run; each projector keeps a copy of the pointers.
#pragma once

#include <array>

#include "host/types.h"

namespace cinema {

class BaseBitmap;
class ProjectorGenerator;

enum ViewportIcon : Int32 {
    kIconScreenWidth = 0,  // "screen-width.png"
    kIconLensShift = 1,    // "lens-shift.png"
    kIconBanking = 2,      // "banking.png"
    kIconProjector = 3,    // "projector.png"
    kIconAxisCentre = 4,   // "axis-centre.png"
};
inline constexpr Int32 kViewportIconCount = 5;

struct ViewportIconSet {
    std::array<const BaseBitmap*, kViewportIconCount> bitmaps{};
    const BaseBitmap* operator[](Int32 icon) const { return bitmaps[icon]; }
};

// Loads the process-wide set once (views drawn on several threads at once wait for the one load; a bitmap
// that does not load stays missing) and copies its pointers into the generator.
void LoadHandleIcons(ProjectorGenerator& generator);

}  // namespace cinema
