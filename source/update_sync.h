// The catalogue synchronisation of the plugin: one run of the download job with its diagnostic lines, the
// forced run behind the "Force Database Update" command, and the detached thread started at program start,
// which shows its two notices through the host's main-thread queue.
#pragma once

#include <cstdint>
#include <string>

#include "db/database_files.h"
#include "host/types.h"

namespace cinema {

inline constexpr Int32 kSyncModeUpdateCheck = 0;
inline constexpr Int32 kSyncModeForced = 2;

// Name of the configuration variable that routes catalogue updates to the test channel.
inline constexpr const char* kBetaDatabaseConfig = "g_halyx_beta_database";

struct DatabaseSyncResult {
    bool ok = false;
    bool skipped = false;
    bool full_download = false;
    bool busy = false;
    bool server_schema_newer = false;
    Int32 applied_changes = 0;
    std::string version;
    std::string message;
};

// The catalogue folder under the plugin root: its projectors.db.enc and projectors.manifest.
common_ketra::DatabaseFileSet InstalledDatabaseFiles();

DatabaseSyncResult SyncProjectorDatabase(Int32 mode, bool check_enabled);
// Forced synchronisation; on success writes the version, else the message. Answers ok.
bool ForceDatabaseSync(std::string& version, std::string& message, bool& server_schema_newer);

// The thread's body: takes ownership of the heap byte holding the update-check setting; after the
// synchronisation it reports the catalogue it loads (ReportLoadedCatalogue).
void DatabaseUpdateCheckThread(std::uint8_t* setting);
// Starts the thread as a background job of the host (which waits for it before it ends the module); false
// (with a diagnostic line) when it could not be started.
bool StartDatabaseUpdateCheckThread(bool check_enabled);
// Blocks until every background job started so far has ended. The plugin never waits; tests do.
void WaitForDatabaseSyncThreads();
// The diagnostic line of the catalogue the plugin now loads: "[Projector] catalogue: PATH (N projector
// models)", or "[Projector] catalogue: none could be loaded". The thread's last line.
void ReportLoadedCatalogue();

// The texts of the two notices.
std::string NewerPluginNoticeText();
std::string DatabaseErrorNoticeText(const std::string& message);

// Hands the host's answers on the system proxy and the system's trusted roots to the network library.
void InstallHostNetworkServices();

}  // namespace cinema
