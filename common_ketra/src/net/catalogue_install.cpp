/*
 * Brings a catalogue from its stored form into the installed place. ReadCatalogueImage yields
 * plain SQLite bytes, the image and file checks run the same tests through
 * CheckCatalogueConnection, and InstallCatalogue renames the staged file and then writes its
 * manifest. The functions share no state. InstallCatalogue repeats none of the checks, so its
 * caller must have run them on the staged file first. Failures come back as false, with the reason
 * in the optional message.
 */
#include "net/catalogue_install.h"

#include <sqlite3.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <exception>
#include <fstream>
#include <system_error>

#include "db/catalogue_cipher.h"
#include "db/database_connection.h"
#include "db/projector_database.h"
#include "db/schema_version.h"
#include "db/sqlite_util.h"
#include "util/atomic_file.h"

namespace common_ketra {

namespace {

// The constant false lets a caller report and leave in one statement; a null message just drops
// the text.
bool Fail(std::string* message, const std::string& text) {
    if (message) *message = text;
    return false;
}

// The checks shared by files and images, on an open read-only connection.
bool CheckCatalogueConnection(sqlite3* db, SchemaVersion* schema_out, std::string* message) {
    SqliteStatement integrity = PrepareStatement(db, "PRAGMA integrity_check;");
    if (!integrity || sqlite3_step(integrity.get()) != SQLITE_ROW || ColumnText(integrity.get(), 0) != "ok") {
        return Fail(message, "the catalogue failed SQLite's integrity check");
    }
    SqliteStatement version = PrepareStatement(db, "PRAGMA user_version;");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW)
        return Fail(message, "unable to read PRAGMA user_version");
    const SchemaVersion schema = SchemaVersion::FromUserVersion(sqlite3_column_int64(version.get(), 0));
    if (schema.major != kSupportedSchemaMajor) {
        return Fail(message, "the catalogue uses schema " + SchemaVersionText(schema) +
                                 ", which this version can't read");
    }
    // Written before the table check below, so schema_out may be set although the result is false.
    if (schema_out) *schema_out = schema;
    SqliteStatement tables =
        PrepareStatement(db,
                         "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                         "('Brands', 'Projectors', 'Lenses', 'Relations');");
    // Table names are unique within a database, so the count is 4 exactly when all four exist;
    // without Lenses it would be 3.
    if (!tables || sqlite3_step(tables.get()) != SQLITE_ROW || sqlite3_column_int(tables.get(), 0) != 4) {
        return Fail(message, "the catalogue lacks its core tables");
    }
    return true;
}

// The error_code overload reports a missing or locked file without throwing, which matters because
// the StagingFile destructor calls this.
void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

bool FlushToDisk(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    // Nothing is flushed on this platform; true lets InstallCatalogue go on to the rename.
    return true;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // The close comes first in the expression so that the descriptor is released even when fsync
    // failed; either failure makes the result false.
    return ::close(fd) == 0 && ok;
#endif
}

}  // namespace

StagingFile::StagingFile(const std::filesystem::path& installed, const char* suffix)
    : path_(installed.parent_path() / (installed.filename().string() + suffix)) {
    // A file left under this name by an interrupted run must not be mistaken for the new one.
    RemoveQuietly(path_);
}

StagingFile::~StagingFile() {
    // The empty suffix stands for the staged file itself. After a successful install that name has
    // been renamed away, so there is nothing left to remove under it.
    for (const char* side : {"", "-wal", "-shm", "-journal"}) RemoveQuietly(path_.string() + side);
}

bool ReadCatalogueImage(const std::filesystem::path& file, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& iv, ByteBuffer& image, std::string* message) {
    image.clear();
    if (IsPlainSqliteFile(file)) return ReadFileToMemory(file, &image, message);
    // Only a file that is not plain SQLite gets this far, so a plain catalogue can be read without
    // a key.
    if (key.empty()) return Fail(message, "the catalogue is enciphered and no key is available");
    ByteBuffer plain;
    std::string why;
    if (!DecryptFileToBuffer(file, key, iv, &plain, &why))
        return Fail(message, "cannot decipher the catalogue: " + why);
    // Unpacking goes to a second buffer because plain still holds the source bytes. It comes
    // before the header test, which has to see the unpacked database.
    if (IsPackedDatabase(plain.Bytes())) {
        ByteBuffer unpacked;
        if (!UnpackDatabaseContainer(plain.Bytes(), &unpacked, &why)) return Fail(message, why);
        plain = std::move(unpacked);
    }
    if (!StartsWithSqliteHeader(plain.Bytes()))
        return Fail(message, "the deciphered catalogue is not a SQLite database");
    image = std::move(plain);
    return true;
}

bool CheckCatalogueImage(std::span<std::uint8_t> image, SchemaVersion* schema, std::string* message) {
    // The SQLite header is 100 bytes long, so this also guarantees that bytes 18 and 19 exist
    // before they are indexed.
    if (!StartsWithSqliteHeader(image) || image.size() < 100) return Fail(message, "not a SQLite database");
    // The image is read in place in rollback-journal form; its two format bytes are put back afterwards.
    const std::uint8_t format[2] = {image[18], image[19]};
    // Bytes 18 and 19 are 2 in a write-ahead-log database and 1 in a rollback-journal one. SQLite
    // cannot open a memory image in the former mode, as it has no log file beside it.
    UseRollbackJournalFormat(image);
    bool ok = false;
    {
        // The inner scope closes the connection before the format bytes change again under it.
        SqliteConnection db(OpenImageConnection(image));
        ok =
            db ? CheckCatalogueConnection(db.get(), schema, message) : Fail(message, "not a SQLite database");
    }
    // The verdict is kept in ok instead of being returned early, so a failed check restores the
    // bytes too.
    image[18] = format[0];
    image[19] = format[1];
    return ok;
}

bool CheckCatalogueFile(const std::filesystem::path& file, SchemaVersion* schema, std::string* message) {
    if (!IsPlainSqliteFile(file)) return Fail(message, "not a SQLite database");
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(SqlitePath(file).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // SQLite usually hands out a handle even when opening fails, so it gets its owner before
        // rc is tested.
        SqliteConnection db(raw);
        if (rc != SQLITE_OK) return Fail(message, "unable to open database file");
        if (!CheckCatalogueConnection(db.get(), schema, message)) return false;
    }
    // The first connection is closed by now. An exception from the reader becomes an ordinary
    // failure with a message.
    try {
        ProjectorDatabase database(file);
        if (!database.Load()) return Fail(message, "the catalogue reader could not read the catalogue");
    } catch (const std::exception& e) {
        return Fail(message, std::string("the catalogue reader failed: ") + e.what());
    }
    return true;
}

bool WriteBytesToFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                      std::string* message) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may only reach the file on close, so the stream is tested afterwards. Its
    // error state sticks, and one test covers open, write and close.
    out.close();
    if (!out) return Fail(message, "unable to write " + file.string());
    return true;
}

bool FileMatches(const std::filesystem::path& file, std::uint64_t size, const std::string& sha256,
                 std::string* message) {
    std::error_code error;
    const std::uintmax_t actual = std::filesystem::file_size(file, error);
    if (error) return Fail(message, "unable to read database file size");
    // The size is compared first because it costs far less than hashing the whole file.
    if (actual != size) return Fail(message, "database size mismatch");
    const std::string digest = Sha256File(file);
    // An empty digest is a mismatch even if the expected text is empty as well. The comparison is
    // exact, including letter case.
    if (digest.empty() || digest != sha256) return Fail(message, "database hash mismatch");
    return true;
}

DatabaseManifest DescribeCatalogueFile(const std::filesystem::path& file, const std::string& version,
                                       const SchemaVersion& schema) {
    DatabaseManifest manifest;
    manifest.version = version;
    manifest.sha256 = Sha256File(file);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A size that cannot be read is recorded as 0, not as the huge error value file_size returns.
    manifest.size_bytes = error ? 0 : static_cast<std::uint64_t>(size);
    manifest.encrypted = !IsPlainSqliteFile(file);
    manifest.schema = schema;
    return manifest;
}

bool InstallCatalogue(const std::filesystem::path& staged, const DatabaseManifest& manifest,
                      const std::filesystem::path& database_path, const std::filesystem::path& manifest_path,
                      std::string* message) {
    // Flushing precedes the rename so that the installed name does not come to point at contents
    // still waiting to be written.
    if (!FlushToDisk(staged)) return Fail(message, "unable to write " + staged.string());
    std::error_code error;
    std::filesystem::rename(staged, database_path, error);
    if (error) return Fail(message, "unable to install " + database_path.string() + ": " + error.message());
    // The catalogue goes first: should the manifest fail, the old version it names makes the next check offer
    // the update again rather than hide it.
    std::string why;
    if (!WriteFileAtomically(manifest_path, FormatDatabaseManifest(manifest), &why)) {
        return Fail(message, "the catalogue was installed, but its manifest could not be written: " + why);
    }
    return true;
}

}  // namespace common_ketra
