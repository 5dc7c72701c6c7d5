// The catalogue cipher (AES-256-CBC with standard block padding) and the packed database container
// ("HLXZ": a 16-byte header and one zlib stream).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace common_ketra {

inline constexpr std::size_t kCatalogueKeyBytes = 32;
inline constexpr std::size_t kCatalogueIvBytes = 16;
inline constexpr std::uint64_t kMaxPackedDatabaseBytes = 536870912;
inline constexpr std::uint8_t kPackedContainerVersion = 1;

// Deciphers the whole file into `output` (emptied first). False with an empty output and a message on failure.
bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                         const std::vector<std::uint8_t>& iv, std::vector<std::uint8_t>* output,
                         std::string* message = nullptr);

// Enciphers bytes into a file, written beside it and moved into place, so that a failure leaves the old file.
bool EncryptBytesToFile(const std::vector<std::uint8_t>& plain, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& iv, const std::filesystem::path& path,
                        std::string* message = nullptr);

// More than 15 bytes beginning with "HLXZ".
bool IsPackedDatabase(const std::vector<std::uint8_t>& bytes);

// Inflates a packed container; true when the inflated length equals the announced size.
bool UnpackDatabaseContainer(const std::vector<std::uint8_t>& container, std::vector<std::uint8_t>* output,
                             std::string* message = nullptr);

// Wraps bytes in a packed container (best compression).
std::vector<std::uint8_t> PackDatabaseContainer(const std::vector<std::uint8_t>& bytes);

}  // namespace common_ketra
