// The connection test behind the preferences page's button: the network diagnostics in one message dialog.
#pragma once

#include <string>

#include "net/connection_diagnostics.h"

namespace cinema {

// The dialog text: the report's summary, then the proxy in use ("direct" when none) with its source, the
// company certificate bundle and the proxy note.
std::string ConnectionTestDialogText(const common_ketra::ServerConnectionReport& report);

// Hands the page's proxy and bundle to the network configuration, runs the diagnostics and shows the dialog.
void RunConnectionTest();

}  // namespace cinema
