// The catalogue manifest `projectors.manifest`: key=value lines naming the catalogue's version, the SHA-256
// digest and size of the file as stored, whether it is enciphered, and its schema.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/catalogue_records.h"

namespace common_ketra {

// Largest manifest read, from the disk or from the server.
inline constexpr std::uint64_t kMaxManifestBytes = 64 * 1024;

struct DatabaseManifest {
    std::string version;
    // Lowercase hexadecimal.
    std::string sha256;
    std::uint64_t size_bytes = 0;
    bool encrypted = false;
    SchemaVersion schema;
    // Only in manifests fetched from the server: digest and size of the downloaded file.
    std::string payload_hash;
    std::uint64_t payload_bytes = 0;
};

// The value of a key written at the start of a line, white space trimmed; none when the key is absent.
std::optional<std::string> ManifestValue(std::string_view text, std::string_view key);

// False with "unable to open manifest file", "manifest file is larger than 64 KiB" or "manifest is missing
// required keys" (a required value that is not a number counts as missing); the record is then untouched.
bool ReadDatabaseManifest(const std::filesystem::path& manifest_path, DatabaseManifest& manifest,
                          std::string* message = nullptr);
// The same for manifest text already read (a manifest fetched from the server).
bool ParseDatabaseManifest(std::string_view text, DatabaseManifest& manifest, std::string* message = nullptr);

// SHA-256 of the file as 64 lowercase hexadecimal digits; empty when it can't be opened.
std::string Sha256File(const std::filesystem::path& path);

// Whether the database file has the size and digest that the manifest names.
bool VerifyDatabaseFile(const std::filesystem::path& manifest_path, const std::filesystem::path& database_path,
                        std::string* message = nullptr);

// The manifest text: version, sha256, size_bytes, encrypted and schema lines, each ending in a line feed.
std::string FormatDatabaseManifest(const DatabaseManifest& manifest);

// Describes the database file as stored (digest, size, enciphered or not, schema read from it or 1.0) and
// writes the manifest atomically. False with a message when the file can't be hashed or the manifest written.
bool WriteDatabaseManifest(const std::filesystem::path& manifest_path, const std::filesystem::path& database_path,
                           const std::string& version, std::string* message = nullptr);

}  // namespace common_ketra
