// What the projector object makes of the host's messages (ProjectorGenerator::Message, messages.cpp and
// parameter_changed.cpp): buttons, a parameter just set, insertion, loading and merging, interactive drags,
// the generated camera and the "Projector Configuration" dialog's changes. Main thread.
#pragma once

#include "host/string.h"
#include "host/types.h"

namespace cinema {

// The message that asks a projector for its generated "ProjectorCamera"; its data is a BaseObject**.
inline constexpr Int32 kMsgGetProjectorCamera = 1028476;

// The display switches a "Show all" / "Hide all" press sets, and the card layers it mirrors.
inline constexpr Int32 kDisplaySwitches[] = {4001, 4006, 4003, 4005, 4002, 4009, 4004, 4011};
inline constexpr Int32 kMirroredCardLayers[] = {42030, 42102, 42020, 42031, 42033, 42103, 42104, 42105};

// The notice after the stack solver lowered the extra cross gap (cm) the user typed.
String GapLimitedNotice(Float gap_cm);

}  // namespace cinema
