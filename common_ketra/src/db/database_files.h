// File names of the catalogue and the pair of paths the download jobs work on.
#pragma once

#include <cstdint>
#include <filesystem>

namespace common_ketra {

inline constexpr const char* kEncryptedDatabaseFileName = "projectors.db.enc";
inline constexpr const char* kPlainDatabaseFileName = "projectors.db";
inline constexpr const char* kManifestFileName = "projectors.manifest";
// The installed catalogue folder, relative to the plugin root.
inline constexpr const char* kInstalledDatabaseFolder = "modules/common_ketra/data/db";

struct DatabaseFileSet {
    std::filesystem::path database_path;
    std::filesystem::path manifest_path;

    static DatabaseFileSet InDirectory(const std::filesystem::path& folder);
};

// The manifest beside a catalogue file.
std::filesystem::path ManifestPathFor(const std::filesystem::path& database_path);

// The file's last-write time in the file system's time unit; false when it can't be read.
bool ReadFileWriteTime(const std::filesystem::path& path, std::int64_t& write_time);

}  // namespace common_ketra
