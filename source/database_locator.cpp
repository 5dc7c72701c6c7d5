/*
 * Builds the ordered list of catalogue files to try and hands it to the database cache.
 */
#include "database_locator.h"

#include "database_access.h"
#include "db/database_cache.h"
#include "db/database_files.h"
#include "halyx_build_paths.h"
#include "resources/plugin_root_path.h"

namespace cinema {

std::vector<std::filesystem::path> DatabaseCandidates(const std::filesystem::path& plugin_root) {
    using common_ketra::kEncryptedDatabaseFileName;
    using common_ketra::kInstalledDatabaseFolder;
    std::vector<std::filesystem::path> candidates;
    // With an empty root the joined path would be relative and depend on the working directory, so
    // the entry is left out; without the development macros the list is then empty.
    if (!plugin_root.empty()) {
        candidates.push_back(plugin_root / kInstalledDatabaseFolder / kEncryptedDatabaseFileName);
    }
#if defined(HALYX_DEV_REPO_ROOT) && defined(HALYX_DEV_PLUGIN_DIR)
    // Development builds also try the plain catalogue and the plugin folder of the build tree.
    candidates.push_back(std::filesystem::path(HALYX_DEV_REPO_ROOT) / "common-ketra-cpp/data/db" /
                         common_ketra::kPlainDatabaseFileName);
    candidates.push_back(std::filesystem::path(HALYX_DEV_PLUGIN_DIR) / kInstalledDatabaseFolder /
                         kEncryptedDatabaseFileName);
#endif
    return candidates;
}

void LocateDatabaseFiles() {
    // Runs first so that the key and the load logger are in place before the cache is given files
    // to load.
    ConfigureDatabaseAccess();
    common_ketra::ProjectorDatabaseCache::Instance().SetCandidates(DatabaseCandidates(GetPluginRootPath()));
}

}  // namespace cinema
