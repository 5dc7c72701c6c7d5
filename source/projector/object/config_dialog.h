// The "Projector Configuration" dialog (id 1069549). Until the dialog is built, a request to open it is
// recorded and answered true.
#pragma once

#include <vector>

#include "host/object.h"

namespace cinema {

inline constexpr Int32 kProjectorConfigDialogId = 1069549;

// Opens the dialog for the object, or for the active or first projector when none is named.
bool OpenProjectorConfigDialog(BaseObject* object);

// The last 64 requests, oldest first: the named object's identity, 0 for none.
std::vector<UInt64> ProjectorConfigDialogRequests();
void ClearProjectorConfigDialogRequests();

}  // namespace cinema
