// Small owning wrappers and readers over the SQLite C interface, shared by the catalogue's readers and writer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace common_ketra {

struct SqliteConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;

struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

// Prepares the whole text as one statement; empty when it does not prepare.
SqliteStatement PrepareStatement(sqlite3* db, const char* sql);

// The path as SQLite expects it: UTF-8.
std::string SqlitePath(const std::filesystem::path& path);

// The column as UTF-8 text; a NULL column is the empty text.
std::string ColumnText(sqlite3_stmt* statement, int column);
// The column's bytes; a NULL column gives none.
std::vector<std::uint8_t> ColumnBytes(sqlite3_stmt* statement, int column);
// A real column, with the value that stands for NULL.
double ColumnDouble(sqlite3_stmt* statement, int column, double if_null);
std::int32_t ColumnInt(sqlite3_stmt* statement, int column, std::int32_t if_null = 0);

}  // namespace common_ketra
