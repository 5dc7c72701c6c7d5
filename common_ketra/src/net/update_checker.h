// The catalogue updater: compares the installed catalogue's manifest with the server's, and brings the
// catalogue up to date through a signed change list (with a cipher key) or a full replacement. Every download
// is staged beside the installed catalogue and checked before anything is replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/catalogue_cipher.h"
#include "db/database_manifest.h"
#include "net/https_client.h"

namespace common_ketra {

struct UpdateCheckResult {
    bool update_available = false;
    bool server_schema_newer = false;  // the server's schema major is above the one this build reads
    std::string remote_version;
    std::string local_version;
    std::string message;  // empty on success
    std::int32_t http_status = 0;
    DatabaseManifest remote;  // the server's manifest, when it was read
};

struct DatabaseUpdateResult {
    bool ok = false;
    bool server_schema_newer = false;
    std::int32_t applied_changes = 0;
    std::string version;
    std::string message;
    std::int32_t http_status = 0;  // negative for a transfer failure
};

// Upper bounds of what the server may send.
inline constexpr std::uint64_t kMaxChangeListBytes = 64ull * 1024 * 1024;
// A catalogue is read whole to be checked, so a download is bounded like a catalogue file.
inline constexpr std::uint64_t kMaxCatalogueBytes = kMaxCatalogueFileBytes;

class DatabaseUpdateChecker {
public:
    // The channel URL ("<server>/api/downloads/db/<channel>"), the installed catalogue and its manifest, the
    // PEM public key that verifies change lists, and the catalogue cipher's key and IV. With an empty key no
    // change list is tried and a full replacement is installed as downloaded (enciphered); with a key the
    // installed catalogue is kept as plain SQLite, which change lists can update.
    DatabaseUpdateChecker(std::string channel_url, std::filesystem::path database_path,
                          std::filesystem::path manifest_path, std::string public_key_pem,
                          std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv);
    ~DatabaseUpdateChecker();
    DatabaseUpdateChecker(const DatabaseUpdateChecker&) = delete;
    DatabaseUpdateChecker& operator=(const DatabaseUpdateChecker&) = delete;

    // "Bearer " + the token as the Authorization header of later requests (none is sent for an empty token).
    void SetBearerToken(const std::string& token);

    UpdateCheckResult Check();
    DatabaseUpdateResult Update();
    DatabaseUpdateResult RunFullUpdate();
    // Fetches the change list from the local version to the server's and applies it (needs a key).
    DatabaseUpdateResult RunDeltaUpdate(const UpdateCheckResult& check);

    // GET of a path below the channel URL into a file; the status as HttpsResponse gives it.
    bool FetchToFile(const std::string& relative_path, const std::filesystem::path& file,
                     std::uint64_t max_bytes, std::int32_t& status, std::string& message);

private:
    HttpsRequest Request(const std::string& relative_path, std::uint64_t max_bytes) const;
    bool FetchRemoteManifest(DatabaseManifest& manifest, std::int32_t& status, std::string& message);

    std::string channel_url_;
    std::filesystem::path database_path_;
    std::filesystem::path manifest_path_;
    std::string public_key_pem_;
    std::vector<std::uint8_t> key_;
    std::vector<std::uint8_t> iv_;
    std::string authorization_;
};

}  // namespace common_ketra
