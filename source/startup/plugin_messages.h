// The host's plugin messages after start-up.
#pragma once

#include "host/types.h"

namespace cinema {

// Name of the configuration variable that routes catalogue updates to the test channel.
inline constexpr const char* kBetaDatabaseConfig = "g_halyx_beta_database";

bool PluginMessage(Int32 id, void* data);

}  // namespace cinema
