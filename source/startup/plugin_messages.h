// The host's plugin messages after start-up.
#pragma once

#include "host/types.h"

namespace cinema {

bool PluginMessage(Int32 id, void* data);

}  // namespace cinema
