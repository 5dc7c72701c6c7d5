// Turning a catalogue path into a read-only SQLite connection, whether the file is plain SQLite or
// enciphered. The deciphered image of an enciphered file is kept in a process-wide one-slot cache and opened
// as an in-memory database, so that the many short connections of the model and texture readers stay cheap.
#pragma once

#include <filesystem>

struct sqlite3;

namespace common_ketra {

// Whether the file starts with the 16 bytes "SQLite format 3" and a zero byte.
bool IsPlainSqliteFile(const std::filesystem::path& path);

// A read-only connection to the catalogue, or none when it can't be read. The caller owns the connection,
// uses it on one thread and closes it with sqlite3_close. Deciphered images stay alive while any connection
// made from them is open.
sqlite3* OpenDatabaseConnection(const std::filesystem::path& path);

// Forgets the deciphered image, so that the next open deciphers the file again; the updater's install (through
// the database cache's reset) calls it, since a replaced file may keep its size and write time. Open
// connections keep their image.
void ResetDecipheredDatabaseCache();

}  // namespace common_ketra
