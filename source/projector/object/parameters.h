// The few parameters of a projector object whose stored form differs from what the attribute manager shows
// (ProjectorGenerator::GetDParameter, SetDParameter and GetDEnabling, parameters.cpp): the test-card
// parameters of the slide's "Test Pattern" shader mirrored at 41000 + n, lens shifts in display units, the
// calculation block and throw-ratio scale data, defaults, and the enabling of dependent fields.
#pragma once

#include "host/container.h"
#include "host/object.h"

namespace cinema {

// The first ids mirrored from the test card and the last.
inline constexpr Int32 kMirroredCardFirst = 41900;
inline constexpr Int32 kMirroredCardLast = 42300;
// The two mirrored ids that stay editable while the slide is hidden or shows a picture.
inline constexpr Int32 kCardAlwaysEnabledA = 41901;
inline constexpr Int32 kCardAlwaysEnabledB = 41910;

// The container the mirrored ids read: the first "Test Pattern" shader's of the slide material, else the
// card defaults. `no_container` is set for a shader without one (then none is answered).
const BaseContainer* MirroredCardContainer(const BaseObject* projector, bool* no_container = nullptr);

// A stored shift (image widths) in display units (half image widths or heights, to 1e-4) and back, for the
// matrix of the container (custom 5001, 5002; catalogue 60010, 60011).
Float ShiftToDisplay(const BaseContainer& container, bool horizontal, Float stored);
Float ShiftFromDisplay(const BaseContainer& container, bool horizontal, Float display);

}  // namespace cinema
