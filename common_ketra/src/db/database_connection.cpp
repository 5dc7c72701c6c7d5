#include "db/database_connection.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "db/catalogue_cipher.h"
#include "db/database_files.h"
#include "db/database_key_holder.h"
#include "db/sqlite_util.h"

namespace common_ketra {

namespace {

constexpr std::array<char, 16> kSqliteHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

using Image = std::shared_ptr<ByteBuffer>;

struct DecipheredDatabaseCache {
    std::mutex lock;
    std::string path;
    std::int64_t size = -1;
    std::int64_t write_time = 0;
    Image image;
};

DecipheredDatabaseCache& Slot() {
    static DecipheredDatabaseCache* slot = new DecipheredDatabaseCache();
    return *slot;
}

void HardenConnection(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
}

// Each connection is used by one thread (the contract of OpenDatabaseConnection), so SQLite's own
// connection mutex is left out.
constexpr int kOneThreadConnection = SQLITE_OPEN_NOMUTEX;

void ReleaseImage(void* owner) {
    delete static_cast<Image*>(owner);
}
void ImageOwnerFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_null(context);
}

// Looks the image up in the slot or deciphers the file into it; none when the file can't be deciphered.
Image AcquireImage(const std::filesystem::path& path) {
    std::int64_t size = -1;
    std::int64_t write_time = 0;
    std::error_code error;
    const auto file_size = std::filesystem::file_size(path, error);
    if (!error) {
        size = static_cast<std::int64_t>(file_size);
        if (!ReadFileWriteTime(path, write_time)) write_time = std::numeric_limits<std::int64_t>::min();
    }
    const std::string path_text = path.string();

    DecipheredDatabaseCache& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.image && slot.path == path_text && slot.size == size && slot.write_time == write_time) {
        return slot.image;
    }
    DatabaseKeyHolder& holder = DatabaseKeyHolder::Instance();
    if (!holder.HasKey()) return nullptr;
    const std::vector<std::uint8_t> iv = holder.CopyIv();
    const std::vector<std::uint8_t> key = holder.CopyKey();
    auto image = std::make_shared<ByteBuffer>();
    std::string message;
    if (!DecryptFileToBuffer(path, key, iv, image.get(), &message)) return nullptr;
    if (IsPackedDatabase(image->Bytes())) {
        auto unpacked = std::make_shared<ByteBuffer>();
        if (!UnpackDatabaseContainer(image->Bytes(), unpacked.get(), &message)) return nullptr;
        image = std::move(unpacked);
    }
    // A wrong key can pass the padding check by chance; such bytes are never kept in the slot.
    if (!image->empty() && !StartsWithSqliteHeader(*image)) return nullptr;
    UseRollbackJournalFormat(*image);
    slot.path = path_text;
    slot.size = size;
    slot.write_time = write_time;
    slot.image = image;
    return image;
}

// A file or image that SQLite can't read its schema from is refused before any reader uses it.
bool CanReadSchema(sqlite3* db) {
    SqliteStatement probe = PrepareStatement(db, "SELECT count(*) FROM sqlite_schema;");
    return probe && sqlite3_step(probe.get()) == SQLITE_ROW;
}

sqlite3* OpenImage(const Image& image) {
    SqliteConnection db(OpenImageConnection(*image));
    // The connection co-owns the image: SQLite reads it in place, and the owner is released only when the
    // connection closes (functions are destroyed after the database pages), also when the slot was replaced.
    if (!db || sqlite3_create_function_v2(db.get(), "halyx_catalogue_image", 0, SQLITE_UTF8, new Image(image),
                                          ImageOwnerFunction, nullptr, nullptr, ReleaseImage) != SQLITE_OK) {
        return nullptr;
    }
    if (!CanReadSchema(db.get())) return nullptr;
    return db.release();
}

}  // namespace

bool StartsWithSqliteHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSqliteHeader.size() &&
           std::memcmp(bytes.data(), kSqliteHeader.data(), kSqliteHeader.size()) == 0;
}

void UseRollbackJournalFormat(std::span<std::uint8_t> image) {
    if (image.size() < 100) return;
    if (image[18] == 2) image[18] = 1;
    if (image[19] == 2) image[19] = 1;
}

sqlite3* OpenImageConnection(std::span<std::uint8_t> image) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOneThreadConnection,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return nullptr;
    }
    SqliteConnection db(raw);
    HardenConnection(db.get());
    const auto bytes = static_cast<sqlite3_int64>(image.size());
    if (sqlite3_deserialize(db.get(), "main", image.data(), bytes, bytes, SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK) {
        return nullptr;
    }
    // Pages are then read straight from the image rather than copied into SQLite's page cache.
    const std::string map_whole_image = "PRAGMA main.mmap_size=" + std::to_string(bytes) + ";";
    sqlite3_exec(db.get(), map_whole_image.c_str(), nullptr, nullptr, nullptr);
    return db.release();
}

bool IsPlainSqliteFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::array<char, 16> head{};
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return in.gcount() == static_cast<std::streamsize>(head.size()) && head == kSqliteHeader;
}

sqlite3* OpenDatabaseConnection(const std::filesystem::path& path) {
    if (IsPlainSqliteFile(path)) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(SqlitePath(path).c_str(), &raw,
                                       SQLITE_OPEN_READONLY | kOneThreadConnection, nullptr);
        SqliteConnection db(raw);
        if (rc != SQLITE_OK) return nullptr;
        HardenConnection(db.get());
        if (!CanReadSchema(db.get())) return nullptr;
        return db.release();
    }
    const Image image = AcquireImage(path);
    if (!image || image->empty()) return nullptr;
    return OpenImage(image);
}

void ResetDecipheredDatabaseCache() {
    Image dropped;
    DecipheredDatabaseCache& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    dropped = std::move(slot.image);
    slot.image.reset();
    slot.path.clear();
    slot.size = -1;
    slot.write_time = 0;
}

}  // namespace common_ketra
