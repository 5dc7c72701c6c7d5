#include "db/schema_version.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "db/sqlite_util.h"

namespace common_ketra {

// The thousands are the major and the remainder is the minor: 1002 gives 1.2, and 7 gives 0.7.
SchemaVersion SchemaVersion::FromUserVersion(std::int64_t user_version) {
    if (user_version <= 0) return SchemaVersion{};
    return SchemaVersion{static_cast<std::int32_t>(user_version / 1000), static_cast<std::int32_t>(user_version % 1000)};
}

// Going through uint32 first stops a negative major from sign-extending over the minor's half.
// Version 1.2 packs to 0x0000000200000001.
std::uint64_t SchemaVersion::Packed() const {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(major)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(minor)) << 32);
}

SchemaVersion SchemaVersion::FromPacked(std::uint64_t packed) {
    return SchemaVersion{static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xffffffffu)),
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32))};
}

bool ReadDatabaseSchemaVersion(const std::filesystem::path& database_path, SchemaVersion& version,
                               std::string* error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(SqlitePath(database_path).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes ownership before rc is tested, because SQLite can return a handle even when opening
    // fails. The statement declared later is destroyed first, which sqlite3_close needs.
    SqliteConnection db(raw);
    if (rc != SQLITE_OK) {
        if (error) *error = "unable to open database file";
        return false;
    }
    SqliteStatement statement = PrepareStatement(db.get(), "PRAGMA user_version;");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) {
        if (error) *error = "unable to read PRAGMA user_version";
        return false;
    }
    version = SchemaVersion::FromUserVersion(sqlite3_column_int64(statement.get(), 0));
    return true;
}

namespace {

// One "%d" conversion: leading white space, an optional sign, decimal digits. False when no digit follows or
// the number does not fit.
bool ScanInt(std::string_view& text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits_begin = i;
    std::int64_t number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        number = number * 10 + (text[i] - '0');
        // Checked per digit, so long input cannot overflow the 64-bit sum. The extra 1 lets
        // 2147483648 through for a minus sign; the later range test rejects it when positive.
        if (number > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return false;
        ++i;
    }
    if (i == digits_begin) return false;
    if (negative) number = -number;
    if (number > std::numeric_limits<std::int32_t>::max() || number < std::numeric_limits<std::int32_t>::min()) {
        return false;
    }
    value = static_cast<std::int32_t>(number);
    text.remove_prefix(i);
    return true;
}

}  // namespace

SchemaVersion ParseSchemaVersion(std::string_view text) {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    // For "1.2" the first scan leaves ".2". Text after the minor is ignored, so "1.2.3" gives 1.2,
    // but "1 .2" fails because the dot must directly follow the major.
    if (!ScanInt(text, major) || text.empty() || text.front() != '.') return SchemaVersion{};
    text.remove_prefix(1);
    if (!ScanInt(text, minor) || major <= 0 || minor < 0) return SchemaVersion{};
    return SchemaVersion{major, minor};
}

std::string SchemaVersionText(const SchemaVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

}  // namespace common_ketra
