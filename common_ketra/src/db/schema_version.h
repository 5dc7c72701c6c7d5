// Reading the catalogue schema version from a file and from manifest text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "db/catalogue_records.h"

namespace common_ketra {

// The only schema major this build reads.
inline constexpr std::int32_t kSupportedSchemaMajor = 1;

// Opens the file read-only and reads `PRAGMA user_version`. False with "unable to open database file" or
// "unable to read PRAGMA user_version" (a file that is not SQLite ends there); the version is then untouched.
bool ReadDatabaseSchemaVersion(const std::filesystem::path& database_path, SchemaVersion& version,
                               std::string* error = nullptr);

// "major.minor" as two decimal integers; 1.0 when fewer than two numbers are read, the major is not above 0
// or the minor is negative.
SchemaVersion ParseSchemaVersion(std::string_view text);

// "major.minor".
std::string SchemaVersionText(const SchemaVersion& version);

}  // namespace common_ketra
