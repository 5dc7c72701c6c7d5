// Layout of the projector's viewport handle icons: moves an icon that would overlap one placed before it
// to a free place around that icon, and decides when a mouse movement is a drag. Pixels, y axis up.
#pragma once

#include <array>
#include <vector>

namespace common_ketra {

struct HandleIcon {
    bool valid = false;  // the handle exists and is shown
    double x = 0.0;
    double y = 0.0;
};

struct IconDirection {
    double x = 0.0;
    double y = 0.0;
};

// The four icons in their fixed order; icons 3 and 0 give the edge they sit along, icons 1 and 2 prefer
// opposite sides of it. Spacing is the icon size (at least 0) plus 14 pixels.
std::array<HandleIcon, 4> LayoutHandleIconOffsets(const std::array<HandleIcon, 4>& icons, double icon_size);

// Places each icon against those placed before it; `preferred` (may be shorter than `icons`) gives the
// direction to move an icon that sits almost on top of another. Invalid icons come back at (0, 0).
std::vector<HandleIcon> PlaceHandleIconsAlongEdge(const std::vector<HandleIcon>& icons,
                                                  const std::vector<IconDirection>& preferred,
                                                  double spacing);

// A movement of 2 pixels or more since the press.
bool ExceedsDragThreshold(double dx, double dy);

}  // namespace common_ketra
