/*
 * Runs the projector database download for the plugin and turns its outcome into console lines,
 * notices and a result struct. The forced run and the background check both go through
 * SyncProjectorDatabase, which installs the host's network functions before it runs the job. The
 * background check receives its setting as a heap byte that its thread owns from then on, and it
 * queues its dialogs to the main thread instead of opening them itself. The flag
 * g_newer_plugin_notice_queued is shared by such threads and lets the newer-plugin notice be
 * queued once.
 */
#include "update_sync.h"

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

#include "database_access.h"
#include "host/background.h"
#include "host/config.h"
#include "host/dialogs.h"
#include "host/jobs.h"
#include "host/output.h"
#include "host/system_network.h"
#include "net/download_jobs.h"
#include "net/network_settings.h"
#include "resources/plugin_root_path.h"

namespace cinema {

namespace {

// Trivially destructible: a thread still running at exit may use it.
std::atomic<bool> g_newer_plugin_notice_queued{false};

// Uses the overload that reports through an error code, so a path that cannot be examined counts
// as absent instead of throwing.
bool PathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

struct NewerPluginNoticeJob {
    void operator()() const { MessageDialog(NewerPluginNoticeText()); }
};

struct DatabaseErrorNoticeJob {
    std::string message;  // a copy: the dialog does not depend on the thread
    void operator()() const { MessageDialog(DatabaseErrorNoticeText(message)); }
};

}  // namespace

std::string NewerPluginNoticeText() {
    return "A newer projector database is available, but it requires a newer version of the Orvane "
           "plugin.\n\n"
           "Your current database keeps working. Update the plugin to receive the latest projector data.";
}

std::string DatabaseErrorNoticeText(const std::string& message) {
    return "Orvane could not download the projector database.\n\n" + message +
           "\n\nCheck your connection, then use Extensions > Force Database Update.";
}

// Has to run before RunDatabaseDownload, so that the job finds the proxy and certificate lookups
// in place.
void InstallHostNetworkServices() {
    common_ketra::SystemNetworkServices services;
    services.proxy_for_url = &maxon::SystemProxyForUrl;
    services.ca_bundle_path = &maxon::SystemCaBundlePath;
    common_ketra::SetSystemNetworkServices(services);
}

common_ketra::DatabaseFileSet InstalledDatabaseFiles() {
    return common_ketra::DatabaseFileSet::InDirectory(GetPluginRootPath() /
                                                      common_ketra::kInstalledDatabaseFolder);
}

DatabaseSyncResult SyncProjectorDatabase(Int32 mode, bool check_enabled) {
    DatabaseSyncResult result;
    const std::filesystem::path& root = GetPluginRootPath();
    // Joined to an empty root, the folder would be looked up relative to the working directory.
    // The result keeps ok and full_download false, so the background check shows no dialog for
    // this case.
    if (root.empty()) {
        result.message = "Plugin root path is not set.";
        return result;
    }
    InstallHostNetworkServices();

    common_ketra::DatabaseDownloadRequest request;
    request.channel = maxon::GetConfigBool(kBetaDatabaseConfig) ? common_ketra::kTestChannel
                                                                : common_ketra::kProductionChannel;
    const common_ketra::DatabaseFileSet files = InstalledDatabaseFiles();
    request.database_path = files.database_path;
    request.manifest_path = files.manifest_path;
    request.mode = mode;
    request.check_enabled = check_enabled;

    // Read before the job runs, because a successful download may create the file and hide that
    // this was a first run.
    const bool installed = PathExists(files.database_path);
    // With the check switched off and a database present, nothing is announced; switched off with
    // no database, the lines still appear. The running test is only a snapshot: another download
    // may start right after it, which is why the result carries busy as well.
    if (mode == kSyncModeUpdateCheck && !common_ketra::IsDatabaseDownloadRunning() &&
        (check_enabled || !installed)) {
        // An address may carry credentials; they never reach the console.
        const std::string url =
            common_ketra::RedactProxyCredentials(common_ketra::BuildDatabaseDownloadUrl(request.channel));
        maxon::DiagnosticOutput("[Projector] db sync -- plugin root: @", root);
        maxon::DiagnosticOutput("[Projector] db sync -- env: @ (@)",
                                request.channel == common_ketra::kTestChannel ? "beta" : "prod", url);
        if (!installed)
            maxon::DiagnosticOutput("[Projector] first run: no database yet, downloading from @", url);
    }

    const common_ketra::DatabaseDownloadResult job = common_ketra::RunDatabaseDownload(request);
    result.ok = job.ok;
    result.skipped = job.skipped;
    result.full_download = job.full_download;
    result.busy = job.busy;
    result.server_schema_newer = job.server_schema_newer;
    result.applied_changes = job.applied_changes;
    result.version = job.version;
    if (!job.ok) result.message = job.message;

    // A forced run prints none of these lines, as its caller receives the version or the message.
    // A skipped check is reported by the thread function instead.
    if (mode == kSyncModeUpdateCheck && !job.skipped && !job.busy) {
        if (job.ok) {
            maxon::DiagnosticOutput("[Projector] database ready (@, @ change(s))", job.version,
                                    job.applied_changes);
        } else if (job.code == common_ketra::kDownloadSchemaNewer) {
            maxon::DiagnosticOutput("[Projector] db sync skipped: server schema requires a newer plugin");
        } else {
            maxon::DiagnosticOutput("[Projector] db sync failed: @", job.message);
        }
    }
    return result;
}

// The schema flag is written on both outcomes, but of version and message only the one that
// applies: the other keeps what the caller had in it.
bool ForceDatabaseSync(std::string& version, std::string& message, bool& server_schema_newer) {
    const DatabaseSyncResult result = SyncProjectorDatabase(kSyncModeForced, true);
    server_schema_newer = result.server_schema_newer;
    if (result.ok) {
        version = result.version;
    } else {
        message = result.message;
    }
    return result.ok;
}

void DatabaseUpdateCheckThread(std::uint8_t* setting) {
    std::unique_ptr<std::uint8_t> owned(setting);
    // Nothing may escape a detached thread.
    try {
        // A null setting counts as switched off.
        const DatabaseSyncResult result = SyncProjectorDatabase(kSyncModeUpdateCheck, owned && *owned != 0);
        if (result.skipped) {
            maxon::DiagnosticOutput("[Projector] update check skipped: switched off in the preferences");
        } else if (result.server_schema_newer) {
            // exchange answers the previous value, so of several threads only the one that finds
            // false queues the notice.
            if (!g_newer_plugin_notice_queued.exchange(true))
                maxon::ExecuteOnMainThread(NewerPluginNoticeJob{});
        } else if (!result.ok && result.full_download) {
            maxon::ExecuteOnMainThread(DatabaseErrorNoticeJob{result.message});
        }
        // Reached after a failed or skipped synchronisation too, since an installed catalogue may
        // still load.
        if (!GetPluginRootPath().empty()) ReportLoadedCatalogue();
    } catch (...) {
    }
    owned.reset();
}

bool StartDatabaseUpdateCheckThread(bool check_enabled) {
    auto* setting = new (std::nothrow) std::uint8_t(check_enabled ? 1 : 0);
    if (!setting) return false;
    // Started through the host, which waits for it before it ends the module.
    bool started = false;
    try {
        started = maxon::StartBackgroundJob([setting] { DatabaseUpdateCheckThread(setting); });
    } catch (const std::exception&) {
    }
    // Once started, the job owns the byte and may already have freed it, so it must not be touched
    // here. If the start failed, ownership stays with this function, which deletes it.
    if (started) return true;
    delete setting;
    maxon::DiagnosticOutput("[Projector] db sync not started: no thread could be started");
    return false;
}

void WaitForDatabaseSyncThreads() {
    maxon::WaitForAllBackgroundJobs();
}

void ReportLoadedCatalogue() {
    // The shared pointer keeps this database alive while its path and size are read.
    const std::shared_ptr<common_ketra::ProjectorDatabase> db = AcquireProjectorDatabase();
    if (!db) {
        maxon::DiagnosticOutput("[Projector] catalogue: none could be loaded");
        return;
    }
    maxon::DiagnosticOutput("[Projector] catalogue: @ (@ projector models)", db->Path(),
                            db->Projectors().size());
}

}  // namespace cinema
