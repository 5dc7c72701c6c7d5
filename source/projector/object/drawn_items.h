// The sixteen items a projector draws: eight switches of the object and eight of the test card on its slide.
#pragma once

#include "host/container.h"
#include "host/object.h"

namespace cinema {

// `count` = the object's switches that are on (4011 counts as on when absent) plus the switches of its test
// card that are on: the first "Test Pattern" shader of its slide material, or the card defaults when it has
// none. `total` is always 16; `count` is 0 without an object or container.
void CountDrawnOverlayItems(const BaseObject* object, Int32& count, Int32& total);

// The parameters of a new "Test Pattern" shader, built once (thread-safe) on first use and kept until the
// module ends.
const BaseContainer& TestPatternDefaults();

}  // namespace cinema
