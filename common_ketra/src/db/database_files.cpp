#include "db/database_files.h"

namespace common_ketra {

DatabaseFileSet DatabaseFileSet::InDirectory(const std::filesystem::path& folder) {
    return DatabaseFileSet{folder / kEncryptedDatabaseFileName, folder / kManifestFileName};
}

std::filesystem::path ManifestPathFor(const std::filesystem::path& database_path) {
    return database_path.parent_path() / kManifestFileName;
}

}  // namespace common_ketra
