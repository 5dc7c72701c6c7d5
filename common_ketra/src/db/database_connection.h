// Turning a catalogue path into a read-only SQLite connection, whether the file is plain SQLite or
// enciphered. The deciphered image of an enciphered file is kept in a process-wide one-slot cache and opened
// as an in-memory database, so that the many short connections of the model and texture readers stay cheap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

struct sqlite3;

namespace common_ketra {

// Whether the file starts with the 16 bytes "SQLite format 3" and a zero byte.
bool IsPlainSqliteFile(const std::filesystem::path& path);

// A read-only connection to the catalogue, or none when it can't be read. The caller owns the connection,
// uses it on one thread and closes it with sqlite3_close. Deciphered images stay alive while any connection
// made from them is open.
sqlite3* OpenDatabaseConnection(const std::filesystem::path& path);

// Whether the bytes start with the SQLite file header.
bool StartsWithSqliteHeader(std::span<const std::uint8_t> bytes);

// A file written in write-ahead-log mode carries 2 in its read and write format bytes; an in-memory image
// can't use a log, so it is read in rollback-journal form (the same pages), which this sets.
void UseRollbackJournalFormat(std::span<std::uint8_t> image);

// A read-only in-memory connection that reads the image in place, without a copy: the bytes must stay alive
// and unchanged while it is open, and be in rollback-journal form. None when SQLite refuses the image; its
// schema is not read yet. Used on one thread, closed with sqlite3_close.
sqlite3* OpenImageConnection(std::span<std::uint8_t> image);

// Forgets the deciphered image, so that the next open deciphers the file again; the updater's install
// (through the database cache's reset) calls it, since a replaced file may keep its size and write time. Open
// connections keep their image.
void ResetDecipheredDatabaseCache();

}  // namespace common_ketra
