#include "net/update_checker.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "db/database_connection.h"
#include "db/database_key_holder.h"
#include "db/database_writer.h"
#include "db/schema_version.h"
#include "net/catalogue_install.h"
#include "net/change_list.h"
#include "net/https_client.h"

namespace common_ketra {

namespace {

constexpr const char* kManifestPath = "/manifest/projectors.manifest";
constexpr const char* kFullPath = "/full/projectors.db.enc";
constexpr const char* kDeltaPath = "/delta/";

bool IsHexDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// "what failed (HTTP n)" for an answer other than 200, else "what failed: why".
std::string DownloadFailure(const std::string& what, std::int32_t status, const std::string& why) {
    if (status > 0 && status != 200) return what + " (HTTP " + std::to_string(status) + ")";
    return what + ": " + why;
}

DatabaseUpdateResult Failure(std::string message, std::int32_t status) {
    DatabaseUpdateResult r;
    r.message = std::move(message);
    r.http_status = status;
    return r;
}

}  // namespace

DatabaseUpdateChecker::DatabaseUpdateChecker(std::string channel_url, std::filesystem::path database_path,
                                             std::filesystem::path manifest_path, std::string public_key_pem,
                                             std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv)
    : channel_url_(std::move(channel_url)),
      database_path_(std::move(database_path)),
      manifest_path_(std::move(manifest_path)),
      public_key_pem_(std::move(public_key_pem)),
      key_(std::move(key)),
      iv_(std::move(iv)) {}

DatabaseUpdateChecker::~DatabaseUpdateChecker() {
    // The key is a secret: don't leave it in freed memory.
    std::fill(key_.begin(), key_.end(), std::uint8_t{0});
    std::fill(iv_.begin(), iv_.end(), std::uint8_t{0});
}

void DatabaseUpdateChecker::SetBearerToken(const std::string& token) {
    authorization_ = "Bearer " + token;
}

HttpsRequest DatabaseUpdateChecker::Request(const std::string& relative_path, std::uint64_t max_bytes) const {
    HttpsRequest request;
    request.url = channel_url_ + relative_path;
    // "Bearer " alone carries no token and is not sent.
    if (authorization_.size() > 7) request.authorization = authorization_;
    request.max_bytes = max_bytes;
    return request;
}

bool DatabaseUpdateChecker::FetchToFile(const std::string& relative_path, const std::filesystem::path& file,
                                        std::uint64_t max_bytes, std::int32_t& status, std::string& message) {
    const HttpsResponse response = HttpsGetToFile(Request(relative_path, max_bytes), file);
    status = response.status;
    message = response.message;
    return response.ok;
}

bool DatabaseUpdateChecker::FetchRemoteManifest(DatabaseManifest& manifest, std::int32_t& status,
                                                std::string& message) {
    std::string text;
    const HttpsResponse response = HttpsGetToString(Request(kManifestPath, kMaxManifestBytes), text);
    status = response.status;
    if (!response.ok) {
        message = DownloadFailure("Failed to fetch the server manifest", response.status, response.message);
        return false;
    }
    std::string why;
    if (!ParseDatabaseManifest(text, manifest, &why)) {
        message = "The server manifest is not valid: " + why;
        return false;
    }
    return true;
}

UpdateCheckResult DatabaseUpdateChecker::Check() {
    UpdateCheckResult r;
    try {
        DatabaseManifest local;
        std::string why;
        if (!ReadDatabaseManifest(manifest_path_, local, &why)) {
            r.message = "Cannot read the local manifest: " + why;
            return r;
        }
        r.local_version = local.version;
        DatabaseManifest remote;
        if (!FetchRemoteManifest(remote, r.http_status, r.message)) return r;
        r.remote = remote;
        r.remote_version = remote.version;
        r.server_schema_newer = remote.schema.major > kSupportedSchemaMajor;
        r.update_available = !remote.version.empty() && remote.version != local.version;
    } catch (const std::exception& e) {
        r.message = std::string("The update check failed: ") + e.what();
    }
    return r;
}

DatabaseUpdateResult DatabaseUpdateChecker::Update() {
    const UpdateCheckResult check = Check();
    if (!check.message.empty()) return Failure(check.message, check.http_status);
    DatabaseUpdateResult r;
    r.http_status = check.http_status;
    r.version = check.local_version;
    if (check.server_schema_newer) {
        r.ok = true;
        r.server_schema_newer = true;
        return r;
    }
    if (!check.update_available) {
        r.ok = true;
        return r;
    }
    if (key_.empty()) return RunFullUpdate();
    const DatabaseUpdateResult delta = RunDeltaUpdate(check);
    if (delta.ok) return delta;
    DatabaseUpdateResult full = RunFullUpdate();
    if (full.ok) return full;
    full.message = "delta failed (" + delta.message + "); full-DB fallback failed (" + full.message + ")";
    return full;
}

DatabaseUpdateResult DatabaseUpdateChecker::RunFullUpdate() {
    std::int32_t status = 0;
    try {
        DatabaseManifest remote;
        std::string message;
        if (!FetchRemoteManifest(remote, status, message)) return Failure(message, status);
        if (remote.schema.major > kSupportedSchemaMajor) {
            // Installing it would replace a working catalogue with one this version can't read.
            DatabaseUpdateResult r =
                Failure("The server database uses schema " + SchemaVersionText(remote.schema) +
                            ", which needs a newer version of the plugin.",
                        status);
            r.server_schema_newer = true;
            return r;
        }
        if (remote.version.empty() || !IsHexDigest(remote.sha256) || remote.size_bytes == 0 ||
            remote.size_bytes > kMaxCatalogueBytes || remote.payload_bytes > kMaxCatalogueBytes ||
            (!remote.payload_hash.empty() && !IsHexDigest(remote.payload_hash))) {
            return Failure("The server manifest is not valid: it lacks a version, digest or size", status);
        }

        std::error_code error;
        std::filesystem::create_directories(database_path_.parent_path(), error);
        StagingFile download(database_path_, ".download");
        const std::uint64_t payload_size =
            remote.payload_bytes > 0 ? remote.payload_bytes : remote.size_bytes;
        const std::string& payload_hash = remote.payload_hash.empty() ? remote.sha256 : remote.payload_hash;
        if (!FetchToFile(kFullPath, download.Path(), payload_size, status, message)) {
            return Failure(DownloadFailure("Failed to download full DB", status, message), status);
        }

        // The download as sent, then as stored: in the identity encoding they are one file, hashed once when
        // both digests name the same bytes.
        const std::string refused = "The downloaded database was refused: ";
        std::string why;
        const bool same_digest = payload_size == remote.size_bytes && payload_hash == remote.sha256;
        if (!FileMatches(download.Path(), payload_size, payload_hash, &why) ||
            (!same_digest && !FileMatches(download.Path(), remote.size_bytes, remote.sha256, &why))) {
            return Failure(refused + why, status);
        }
        const bool plain_download = IsPlainSqliteFile(download.Path());
        if (plain_download == remote.encrypted) {
            return Failure(refused + "it is not in the form the manifest names (encrypted=" +
                               (remote.encrypted ? "1" : "0") + ")",
                           status);
        }

        // Open it once as a catalogue before it replaces the installed one.
        StagingFile deciphered(database_path_, ".plain");
        std::filesystem::path install = download.Path();
        SchemaVersion schema = remote.schema;
        if (plain_download) {
            if (!CheckCatalogueFile(download.Path(), &schema, &why)) return Failure(refused + why, status);
        } else {
            const bool own_key = !key_.empty();
            DatabaseKeyHolder& holder = DatabaseKeyHolder::Instance();
            if (own_key || holder.HasKey()) {
                ByteBuffer image;
                if (!ReadCatalogueImage(download.Path(), own_key ? key_ : holder.CopyKey(),
                                        own_key ? iv_ : holder.CopyIv(), image, &why) ||
                    !CheckCatalogueImage(image, &schema, &why)) {
                    return Failure(refused + why, status);
                }
                if (own_key) {
                    if (!WriteBytesToFile(deciphered.Path(), image, &why)) return Failure(why, status);
                    install = deciphered.Path();
                }
            }
        }
        const DatabaseManifest manifest = DescribeCatalogueFile(install, remote.version, schema);
        if (!InstallCatalogue(install, manifest, database_path_, manifest_path_, &why))
            return Failure(why, status);

        DatabaseUpdateResult r;
        r.ok = true;
        r.version = remote.version;
        r.http_status = status;
        return r;
    } catch (const std::exception& e) {
        return Failure(std::string("The full update failed: ") + e.what(), status);
    }
}

DatabaseUpdateResult DatabaseUpdateChecker::RunDeltaUpdate(const UpdateCheckResult& check) {
    std::int32_t status = 0;
    try {
        if (key_.empty()) return Failure("change lists need the catalogue key", status);
        if (public_key_pem_.empty()) return Failure("no public key for change lists is configured", status);

        std::string package;
        const HttpsResponse response = HttpsGetToString(
            Request(kDeltaPath + EncodePathSegment(check.local_version), kMaxChangeListBytes), package);
        status = response.status;
        if (!response.ok) {
            return Failure(DownloadFailure("Failed to download the change list", status, response.message),
                           status);
        }

        std::string text;
        std::string why;
        if (!OpenSignedPackage(package, public_key_pem_, text, &why)) return Failure(why, status);
        ChangeList list;
        if (!ParseChangeList(text, list, &why)) return Failure(why, status);
        if (list.from_version != check.local_version || list.to_version != check.remote_version) {
            return Failure("the change list leads from " + list.from_version + " to " + list.to_version +
                               ", not from " + check.local_version + " to " + check.remote_version,
                           status);
        }

        // Work on a plain copy; the installed catalogue stays untouched until the result passed its check.
        StagingFile work(database_path_, ".delta");
        ByteBuffer image;
        if (!ReadCatalogueImage(database_path_, key_, iv_, image, &why)) {
            return Failure("the installed catalogue could not be read: " + why, status);
        }
        if (!WriteBytesToFile(work.Path(), image, &why)) return Failure(why, status);
        {
            DatabaseWriter writer(work.Path());
            if (!writer.MigrateDatabaseSchema(&why) || !writer.BeginTransaction(&why)) {
                return Failure("the catalogue copy could not be opened for writing: " + why, status);
            }
            for (std::size_t i = 0; i < list.changes.size(); ++i) {
                const CatalogueChange& change = list.changes[i];
                bool applied = false;
                try {
                    applied = ApplyCatalogueChange(writer, change, &why);
                } catch (const std::exception& e) {
                    why = e.what();
                }
                if (!applied) {
                    writer.RollbackTransaction();
                    return Failure("change " + std::to_string(i + 1) + " (" + change.op + " " + change.table +
                                       ") failed: " + why,
                                   status);
                }
            }
            if (!writer.CommitTransaction(&why)) {
                writer.RollbackTransaction();
                return Failure("the changes could not be committed: " + why, status);
            }
            if (!writer.LeaveWriteAheadLog(&why))
                return Failure("the updated catalogue could not be closed: " + why, status);
        }

        SchemaVersion schema;
        if (!CheckCatalogueFile(work.Path(), &schema, &why))
            return Failure("the updated catalogue was refused: " + why, status);
        const DatabaseManifest manifest = DescribeCatalogueFile(work.Path(), list.to_version, schema);
        if (!InstallCatalogue(work.Path(), manifest, database_path_, manifest_path_, &why))
            return Failure(why, status);

        DatabaseUpdateResult r;
        r.ok = true;
        r.version = list.to_version;
        r.applied_changes = static_cast<std::int32_t>(list.changes.size());
        r.http_status = status;
        return r;
    } catch (const std::exception& e) {
        return Failure(std::string("The change list failed: ") + e.what(), status);
    }
}

}  // namespace common_ketra
