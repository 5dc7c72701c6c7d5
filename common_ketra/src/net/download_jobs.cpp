/*
 * Runs the two catalogue jobs on top of DatabaseUpdateChecker and turns its outcomes into result
 * structs with a code and a message. RunDatabaseDownload takes the process-wide g_download_running
 * flag, picks a full or an incremental update, and resets the shared ProjectorDatabaseCache when
 * something changed. CheckDatabaseUpdate asks the same kind of checker for a comparison and leaves
 * the flag alone, so it can run beside a download. Both jobs refuse empty paths and turn standard
 * exceptions into failed results.
 */
#include "net/download_jobs.h"

#include <atomic>
#include <exception>
#include <system_error>

#include "db/database_cache.h"
#include "db/database_manifest.h"
#include "net/network_config.h"
#include "net/update_checker.h"

namespace common_ketra {

namespace {

// Trivially destructible, so a detached job may still use it while the process exits.
std::atomic<bool> g_download_running{false};

constexpr const char* kBusyMessage = "A database download is already running.";
constexpr const char* kNoLocationMessage = "The database location is not set.";
constexpr const char* kSchemaNewerMessage =
    "The server database uses a newer format than this version of the plugin supports.";

// Sorts a failure by its HTTP status: 403 becomes kDownloadAccessRefused, -1
// kDownloadTransferFailed and 404 kDownloadHttpStatus. 0 and 200 become kDownloadFailed, because
// there the status does not explain the failure.
std::int32_t FailureCode(std::int32_t status) {
    if (status == 401 || status == 403) return kDownloadAccessRefused;
    if (status < 0) return kDownloadTransferFailed;
    if (status == 0 || status == 200) return kDownloadFailed;
    return kDownloadHttpStatus;
}

bool FileExists(const std::filesystem::path& path) {
    // With the error_code overload a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// Clears the single-run flag on every way out, an escaping error included.
struct RunningFlagGuard {
    ~RunningFlagGuard() { g_download_running.store(false, std::memory_order_release); }
};

// Never with the catalogue key: the catalogue is fetched and installed in its enciphered form.
DatabaseUpdateChecker MakeChecker(std::int32_t channel, const std::filesystem::path& database,
                                  const std::filesystem::path& manifest) {
    return DatabaseUpdateChecker(BuildDatabaseDownloadUrl(channel), database, manifest, DeltaSignaturePublicKey(),
                                 {}, {});
}

}  // namespace

const char* DatabaseChannelName(std::int32_t channel) { return channel == kTestChannel ? "test" : "prod"; }

std::string BuildDatabaseDownloadUrl(std::int32_t channel) {
    // The address is resolved anew for each job, so a changed setting applies from the next one.
    std::string base = ServerBaseUrl();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/api/downloads/db/" + DatabaseChannelName(channel);
}

// The answer is a snapshot: a download may start or end right after it, so it cannot replace the
// exchange in RunDatabaseDownload.
bool IsDatabaseDownloadRunning() { return g_download_running.load(); }

std::string ReadManifestVersion(const std::filesystem::path& manifest_path) {
    DatabaseManifest manifest;
    if (!ReadDatabaseManifest(manifest_path, manifest)) return {};
    return manifest.version;
}

DatabaseDownloadResult RunDatabaseDownload(const DatabaseDownloadRequest& request) {
    DatabaseDownloadResult r;
    // This is decided before the flag is taken, so a skipped check succeeds even while another
    // download runs. Without an installed database the job goes on, whatever the preference says.
    if (request.mode == kDownloadModeCheck && !request.check_enabled && FileExists(request.database_path)) {
        r.ok = true;
        r.skipped = true;
        r.version = ReadManifestVersion(request.manifest_path);
        r.message = "Update check skipped: switched off in the preferences.";
        return r;
    }
    // Setting and testing in one step lets just one of two simultaneous callers see false and go
    // on.
    if (g_download_running.exchange(true)) {
        r.busy = true;
        r.code = kDownloadBusy;
        r.message = kBusyMessage;
        return r;
    }
    // The guard must come after the busy return; created earlier, a refused caller would clear the
    // flag of the running job.
    RunningFlagGuard clear_flag;
    try {
        if (request.database_path.empty() || request.manifest_path.empty()) {
            r.code = kDownloadNoLocation;
            r.message = kNoLocationMessage;
            return r;
        }
        std::string previous_version;
        if (FileExists(request.database_path)) {
            previous_version = ReadManifestVersion(request.manifest_path);
        } else {
            // With no database there is nothing to apply changes to, so even check mode fetches
            // the full file.
            r.full_download = true;
        }

        DatabaseUpdateChecker checker = MakeChecker(request.channel, request.database_path, request.manifest_path);
        checker.SetBearerToken(request.access_value);
        const DatabaseUpdateResult outcome = request.mode == kDownloadModeForced || r.full_download
                                                 ? checker.RunFullUpdate()
                                                 : checker.Update();
        r.server_schema_newer = outcome.server_schema_newer;
        r.version = outcome.version;
        r.applied_changes = outcome.applied_changes;
        r.http_status = outcome.http_status;
        if (!outcome.ok) {
            r.code = outcome.server_schema_newer ? kDownloadSchemaNewer : FailureCode(outcome.http_status);
            r.message = outcome.message;
            return r;
        }
        // A run that succeeded can still report a newer server format; the job then counts as
        // failed, but version and applied_changes stay filled in.
        if (outcome.server_schema_newer) {
            r.code = kDownloadSchemaNewer;
            r.message = kSchemaNewerMessage;
            return r;
        }
        r.ok = true;
        // If the version was "5" before and after and no changes were applied, a plain check
        // leaves this false. An unreadable old manifest gives an empty previous_version, so a
        // named version then counts as an update.
        r.updated = request.mode == kDownloadModeForced || r.full_download || r.applied_changes > 0 ||
                    r.version != previous_version;
        if (r.updated) ProjectorDatabaseCache::Instance().Reset();
        r.message = "Projector database ready (version " + (r.version.empty() ? std::string("?") : r.version) + ").";
    } catch (const std::exception& e) {
        // The error may come after ok was set, for example from the cache reset, so it is
        // withdrawn here.
        r.ok = false;
        r.code = kDownloadFailed;
        r.message = std::string("The database download failed: ") + e.what();
    }
    return r;
}

DatabaseCheckResult CheckDatabaseUpdate(std::int32_t channel, const DatabaseFileSet& files,
                                        const std::string& access_value) {
    DatabaseCheckResult r;
    if (files.database_path.empty() || files.manifest_path.empty()) {
        r.code = kDownloadNoLocation;
        r.message = kNoLocationMessage;
        return r;
    }
    try {
        DatabaseUpdateChecker checker = MakeChecker(channel, files.database_path, files.manifest_path);
        checker.SetBearerToken(access_value);
        const UpdateCheckResult check = checker.Check();
        r.local_version = check.local_version;
        r.remote_version = check.remote_version;
        r.message = check.message;
        r.update_available = check.update_available;
        r.server_schema_newer = check.server_schema_newer;
        r.http_status = check.http_status;
    } catch (const std::exception& e) {
        r.message = std::string("The update check failed: ") + e.what();
    }
    // An exception leaves http_status at 0, which FailureCode turns into kDownloadFailed. A newer
    // server format is passed on in its own field and does not change the code.
    r.ok = r.message.empty() && !r.remote_version.empty();
    r.code = r.ok ? kDownloadOk : FailureCode(r.http_status);
    return r;
}

}  // namespace common_ketra
