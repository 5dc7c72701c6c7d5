// The "Projector Configuration" panel (id 1069549), as the projector object reaches it: the panel lives
// with the dialogs (ui/manager/projector_config_dialog_command.cpp), which implement this.
#pragma once

#include "host/object.h"

namespace cinema {

inline constexpr Int32 kProjectorConfigDialogId = 1069549;

// Opens the floating panel on the object, or on the selection when none is named; answers the host's
// answer (true when the panel is open already).
bool OpenProjectorConfigDialog(BaseObject* object);

}  // namespace cinema
