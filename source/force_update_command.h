// The "Force Database Update" command: downloads the whole catalogue from the server at once, bypassing the
// version check, and tells the user the outcome.
#pragma once

#include <string>

#include "host/types.h"

namespace cinema {

inline constexpr Int32 kForceDatabaseUpdateId = 1069365;

// The dialog text for the outcome of ForceDatabaseSync.
std::string ForceUpdateOutcomeText(bool ok, const std::string& version, const std::string& message,
                                   bool server_schema_newer);

}  // namespace cinema
