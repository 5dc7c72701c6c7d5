/*
 * Builds the paths of the enciphered catalogue and its manifest by joining fixed names to a
 * folder, and reads write times as raw tick counts without throwing.
 */
#include "db/database_files.h"

#include <system_error>

namespace common_ketra {

DatabaseFileSet DatabaseFileSet::InDirectory(const std::filesystem::path& folder) {
    return DatabaseFileSet{folder / kEncryptedDatabaseFileName, folder / kManifestFileName};
}

std::filesystem::path ManifestPathFor(const std::filesystem::path& database_path) {
    return database_path.parent_path() / kManifestFileName;
}

bool ReadFileWriteTime(const std::filesystem::path& path, std::int64_t& write_time) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    // On failure write_time keeps the value the caller gave it.
    if (error) return false;
    write_time = static_cast<std::int64_t>(time.time_since_epoch().count());
    return true;
}

}  // namespace common_ketra
