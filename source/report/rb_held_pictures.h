// Pictures whose scaled copies may outlive a repaint. An owner holds each picture from when it stores it
// until just before it frees it; a held picture is known by a serial that never repeats in the process, so a
// copy made from it can never stand for another picture that later takes its address. Any thread.
#pragma once

#include <memory>

#include "host/bitmap.h"

namespace cinema {

// Holds the picture under a new serial (again under a new one when it was held already); 0 for null.
UInt64 RbHoldPicture(const BaseBitmap* picture);
// Forgets the picture; call it before the picture is freed.
void RbReleasePicture(const BaseBitmap* picture);
// The held picture's serial; 0 for a picture not held.
UInt64 RbPictureSerial(const BaseBitmap* picture);

// Releases, then frees.
struct RbReleaseAndFree {
    void operator()(BaseBitmap* picture) const;
};
// An owned picture, held while it is owned.
using RbHeldPicture = std::unique_ptr<BaseBitmap, RbReleaseAndFree>;
// Takes the picture over and holds it.
RbHeldPicture RbHeld(BaseBitmap* picture);

}  // namespace cinema
