// Staging, checking and installing a catalogue file that an update produced. A staged file lives beside the
// installed catalogue (so that the final move is a rename within one folder) and is removed on every path
// out; the installed catalogue and its manifest are replaced only after the staged file passed its checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "db/database_manifest.h"
#include "util/byte_buffer.h"

namespace common_ketra {

// A file beside the installed catalogue, named after it with a suffix; removed (with its SQLite side files)
// when the guard goes out of scope.
class StagingFile {
public:
    StagingFile(const std::filesystem::path& installed, const char* suffix);
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The plain SQLite bytes of a catalogue file: its contents when it is plain SQLite, else the file deciphered
// with the key and IV (and unpacked when it is a packed container). False with a message otherwise; a file
// larger than kMaxCatalogueFileBytes is refused before it is read.
bool ReadCatalogueImage(const std::filesystem::path& file, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& iv, ByteBuffer& image,
                        std::string* message = nullptr);

// Opens the bytes once as a catalogue, in place: SQLite's integrity check passes, the schema major is the one
// this build reads and the core tables are there. `schema` receives the catalogue's schema version. The bytes
// are as they were when it returns.
bool CheckCatalogueImage(std::span<std::uint8_t> image, SchemaVersion* schema = nullptr,
                         std::string* message = nullptr);
// The same for a plain SQLite file, which is also read whole by the catalogue reader.
bool CheckCatalogueFile(const std::filesystem::path& file, SchemaVersion* schema = nullptr,
                        std::string* message = nullptr);

bool WriteBytesToFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                      std::string* message = nullptr);

// Size and SHA-256 of a file against expected values ("database size mismatch", "database hash mismatch").
bool FileMatches(const std::filesystem::path& file, std::uint64_t size, const std::string& sha256,
                 std::string* message = nullptr);

// The manifest that describes a file as stored, with the given version and schema.
DatabaseManifest DescribeCatalogueFile(const std::filesystem::path& file, const std::string& version,
                                       const SchemaVersion& schema);

// Flushes the staged file to disk, moves it onto the installed catalogue and then writes the manifest
// (atomically). A failure before the move leaves both installed files as they were.
bool InstallCatalogue(const std::filesystem::path& staged, const DatabaseManifest& manifest,
                      const std::filesystem::path& database_path, const std::filesystem::path& manifest_path,
                      std::string* message = nullptr);

}  // namespace common_ketra
