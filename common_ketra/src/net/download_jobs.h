// The two jobs that connect the installed catalogue with the catalogue server: the download job (update check
// and update, or a forced full download), of which at most one runs at a time in the process, and the check
// job, which only compares manifests. Both turn the updater's outcome into a numbered result code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "db/database_files.h"

namespace common_ketra {

inline constexpr std::int32_t kTestChannel = 1;
inline constexpr std::int32_t kProductionChannel = 0;

inline constexpr std::int32_t kDownloadModeCheck = 0;
inline constexpr std::int32_t kDownloadModeForced = 2;

// Result codes of both jobs.
inline constexpr std::int32_t kDownloadOk = 0;
inline constexpr std::int32_t kDownloadBusy = 1;
inline constexpr std::int32_t kDownloadNoLocation = 4;
inline constexpr std::int32_t kDownloadAccessRefused = 5;
inline constexpr std::int32_t kDownloadTransferFailed = 6;
inline constexpr std::int32_t kDownloadHttpStatus = 7;
inline constexpr std::int32_t kDownloadSchemaNewer = 8;
inline constexpr std::int32_t kDownloadFailed = 9;

struct DatabaseDownloadRequest {
    std::int32_t channel = kProductionChannel;
    std::filesystem::path database_path;
    std::filesystem::path manifest_path;
    std::int32_t mode = kDownloadModeCheck;
    bool check_enabled = true;
    std::string access_value;
};

struct DatabaseDownloadResult {
    bool ok = false;
    bool skipped = false;
    bool full_download = false;
    bool updated = false;
    bool busy = false;
    bool server_schema_newer = false;
    std::int32_t code = kDownloadOk;
    std::int32_t http_status = 0;
    std::string version;
    std::int32_t applied_changes = 0;
    std::string message;
};

struct DatabaseCheckResult {
    bool ok = false;
    bool update_available = false;
    bool server_schema_newer = false;
    std::int32_t code = kDownloadOk;
    std::int32_t http_status = 0;
    std::string local_version;
    std::string remote_version;
    std::string message;
};

// "test" for 1, else "prod".
const char* DatabaseChannelName(std::int32_t channel);
// ServerBaseUrl without its trailing slashes, + "/api/downloads/db/" + the channel name.
std::string BuildDatabaseDownloadUrl(std::int32_t channel);
bool IsDatabaseDownloadRunning();
DatabaseDownloadResult RunDatabaseDownload(const DatabaseDownloadRequest& request);
DatabaseCheckResult CheckDatabaseUpdate(std::int32_t channel, const DatabaseFileSet& files,
                                        const std::string& access_value);
// The `version` of the manifest; empty when it can't be read.
std::string ReadManifestVersion(const std::filesystem::path& manifest_path);

}  // namespace common_ketra
