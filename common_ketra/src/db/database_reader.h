// Reading every catalogue table of a SQLite catalogue file into the record lists of a database object.
#pragma once

namespace common_ketra {

class ProjectorDatabase;

// Reads the tables of the file at the database's path over one read-only connection; the database has just
// been reset. Accepts every layout of schema major 1: where a newer column is missing, an older statement is
// used and the missing fields keep their absent values. False with the status set (1, 2 or 3) when the file
// can't be opened or has another schema major; a missing table leaves its list empty.
bool ReadDatabaseTables(ProjectorDatabase& database);

}  // namespace common_ketra
