/*
 * Prepares statements into owning pointers and copies column values out of the current row, so the
 * results outlive the next step or finalize.
 */
#include "db/sqlite_util.h"

namespace common_ketra {

SqliteStatement PrepareStatement(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return SqliteStatement(statement);
}

std::string SqlitePath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    // The text call comes before the byte count because it may convert the value to UTF-8, and the
    // count must describe the converted text.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::vector<std::uint8_t> ColumnBytes(sqlite3_stmt* statement, int column) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    // SQLite returns a null pointer for a zero-length blob too, so NULL and empty both give an
    // empty vector.
    if (!data || size <= 0) return {};
    return std::vector<std::uint8_t>(data, data + size);
}

// The type is tested first because SQLite would read NULL as 0.0, the same as a stored zero.
double ColumnDouble(sqlite3_stmt* statement, int column, double if_null) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return if_null;
    return sqlite3_column_double(statement, column);
}

std::int32_t ColumnInt(sqlite3_stmt* statement, int column, std::int32_t if_null) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return if_null;
    return static_cast<std::int32_t>(sqlite3_column_int(statement, column));
}

}  // namespace common_ketra
