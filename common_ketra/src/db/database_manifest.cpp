/*
 * Turns manifest text into a record and back, and checks a catalogue file against such a record.
 * Reading goes through a size-bounded file read to the text parser, which fills a copy and hands
 * it over only when the required keys are there. Verification compares the cheap file size before
 * it hashes the whole file, and writing measures the file itself, so the manifest describes the
 * bytes on disk. Failures come back as false with an optional message.
 */
#include "db/database_manifest.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "db/database_connection.h"
#include "db/schema_version.h"
#include "util/atomic_file.h"
#include "util/bounded_file.h"
#include "util/sha256.h"
#include "util/text.h"

namespace common_ketra {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
// Files are hashed in blocks of this size, so that catalogue files of any size are hashed without being held
// in memory.
constexpr std::size_t kHashReadBlock = std::size_t{1} << 20;

// The C library's unsigned base-10 conversion; none when no digit starts the text, the number does not fit
// 64 bits, or it carries a minus sign (a size can't be negative).
std::optional<std::uint64_t> ConvertUnsigned(const std::string& text) {
    // The minus sign has to be looked for by hand, past the white space that strtoull would skip:
    // strtoull accepts "-1" and wraps it to 18446744073709551615. Text after the digits is
    // ignored, so "12abc" gives 12.
    const char* begin = text.c_str();
    while (*begin && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    if (*begin == '-') return std::nullopt;
    char* end = nullptr;
    // strtoull reports overflow only through errno and does not clear it on success, so an ERANGE
    // left by an earlier call would be taken for this one's.
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 10);
    if (end == begin || errno == ERANGE) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// Returns false so that a caller can set the message and leave in one statement; message may be
// null.
bool Fail(std::string* message, const char* text) {
    if (message) *message = text;
    return false;
}

}  // namespace

std::optional<std::string> ManifestValue(std::string_view text, std::string_view key) {
    const std::string pattern = std::string(key) + "=";
    std::size_t at = 0;
    // A match counts only at the start of the text or after a line feed: for the key "version",
    // the line "old_version=3" is passed over. When a key is repeated, its first line wins.
    while ((at = text.find(pattern, at)) != std::string_view::npos) {
        if (at == 0 || text[at - 1] == '\n') break;
        ++at;
    }
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t value_begin = at + pattern.size();
    const std::size_t line_end = text.find('\n', value_begin);
    std::string_view value = text.substr(value_begin, line_end == std::string_view::npos ? std::string_view::npos
                                                                                        : line_end - value_begin);
    // Trimming also drops the carriage return of a CRLF line. A value of nothing but white space
    // is present and empty, which differs from an absent key.
    const std::size_t first = value.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = value.find_last_not_of(kWhiteSpace);
    return std::string(value.substr(first, last - first + 1));
}

bool ReadDatabaseManifest(const std::filesystem::path& manifest_path, DatabaseManifest& manifest,
                          std::string* message) {
    std::string text;
    switch (ReadFileBounded(manifest_path, kMaxManifestBytes, text)) {
        case FileReadStatus::Ok:
            return ParseDatabaseManifest(text, manifest, message);
        case FileReadStatus::TooLarge:
            return Fail(message, "manifest file is larger than 64 KiB");
        default:
            return Fail(message, "unable to open manifest file");
    }
}

bool ParseDatabaseManifest(std::string_view text, DatabaseManifest& manifest, std::string* message) {
    const auto version = ManifestValue(text, "version");
    const auto sha256 = ManifestValue(text, "sha256");
    const auto size_text = ManifestValue(text, "size_bytes");
    const auto encrypted = ManifestValue(text, "encrypted");
    const std::optional<std::uint64_t> size = size_text ? ConvertUnsigned(*size_text) : std::nullopt;
    if (!version || !sha256 || !size || !encrypted) return Fail(message, "manifest is missing required keys");

    // Working on a copy keeps the caller's record whole when parsing fails. It also means that
    // payload fields without a line in the text keep the values the caller had in them.
    DatabaseManifest read = manifest;
    read.version = *version;
    read.sha256 = AsciiLower(*sha256);
    read.size_bytes = *size;
    const std::string encrypted_lower = AsciiLower(*encrypted);
    // Any value other than 1 or true, in whatever case, reads as not enciphered.
    read.encrypted = *encrypted == "1" || encrypted_lower == "true";
    read.schema = ParseSchemaVersion(ManifestValue(text, "schema").value_or(std::string()));
    if (const auto hash = ManifestValue(text, "payload_hash")) read.payload_hash = AsciiLower(*hash);
    // The payload size is optional, so text that is not a number becomes 0 here instead of failing
    // the parse as size_bytes would.
    if (const auto bytes = ManifestValue(text, "payload_bytes")) read.payload_bytes = ConvertUnsigned(*bytes).value_or(0);
    manifest = std::move(read);
    return true;
}

std::string Sha256File(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    Sha256 hash;
    std::vector<char> block(kHashReadBlock);
    while (in) {
        // The last read usually comes up short and sets the fail state, so the count from gcount
        // is hashed before the loop tests the stream again. A file of 2.5 MiB takes two full
        // blocks and one of half a MiB.
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        if (got > 0) hash.Update(block.data(), static_cast<std::size_t>(got));
    }
    if (in.bad()) return std::string();
    return DigestToHex(hash.Finish());
}

bool VerifyDatabaseFile(const std::filesystem::path& manifest_path, const std::filesystem::path& database_path,
                        std::string* message) {
    DatabaseManifest manifest;
    if (!ReadDatabaseManifest(manifest_path, manifest, message)) return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(database_path, error);
    if (error) return Fail(message, "unable to read database file size");
    if (size != manifest.size_bytes) return Fail(message, "database size mismatch");
    const std::string digest = AsciiLower(Sha256File(database_path));
    // The digest is empty when the file could not be read; testing that first keeps a manifest
    // with an empty sha256 from matching it.
    if (digest.empty() || digest != manifest.sha256) return Fail(message, "database hash mismatch");
    return true;
}

std::string FormatDatabaseManifest(const DatabaseManifest& manifest) {
    std::ostringstream out;
    out << "version=" << manifest.version << "\n"
        << "sha256=" << AsciiLower(manifest.sha256) << "\n"
        << "size_bytes=" << manifest.size_bytes << "\n"
        << "encrypted=" << (manifest.encrypted ? 1 : 0) << "\n"
        << "schema=" << SchemaVersionText(manifest.schema) << "\n";
    return out.str();
}

bool WriteDatabaseManifest(const std::filesystem::path& manifest_path, const std::filesystem::path& database_path,
                           const std::string& version, std::string* message) {
    // A line break in the version would start a new line in the manifest, which the parser could
    // then read as a key of its own.
    if (version.find_first_of("\r\n") != std::string::npos) return Fail(message, "version must be one line");
    DatabaseManifest manifest;
    manifest.version = version;
    std::error_code error;
    const auto size = std::filesystem::file_size(database_path, error);
    if (error) return Fail(message, "unable to read database file size");
    manifest.size_bytes = size;
    manifest.sha256 = Sha256File(database_path);
    if (manifest.sha256.empty()) return Fail(message, "unable to hash database file");
    manifest.encrypted = !IsPlainSqliteFile(database_path);
    ReadDatabaseSchemaVersion(database_path, manifest.schema);
    return WriteFileAtomically(manifest_path, FormatDatabaseManifest(manifest), message);
}

}  // namespace common_ketra
