/*
 * Loads the handle icons at the first call and gives each generator a copy of the pointer set, so
 * that generators share the bitmaps and none of them owns one.
 */
#include "projector/object/viewport_icons.h"

#include <mutex>

#include "host/bitmap.h"
#include "projector/object/projector_generator.h"
#include "resources/attribute_icons.h"

namespace cinema {

namespace {

// Never released: the bitmaps live as long as the module.
const ViewportIconSet& SharedIcons() {
    static std::once_flag once;
    static ViewportIconSet* icons = new ViewportIconSet();
    std::call_once(once, [] {
        // The order must follow the ViewportIcon values, because the loop index becomes the slot.
        static constexpr const char* kFiles[kViewportIconCount] = {
            "screen-width.png", "lens-shift.png", "banking.png", "projector.png", "axis-centre.png"};
        for (Int32 i = 0; i < kViewportIconCount; ++i) icons->bitmaps[i] = LoadIconBitmap(kFiles[i]);
    });
    return *icons;
}

}  // namespace

void LoadHandleIcons(ProjectorGenerator& generator) {
    generator.viewport_icons = SharedIcons();
}

}  // namespace cinema
