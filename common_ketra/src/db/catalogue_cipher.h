// The catalogue cipher (AES-256-CBC with standard block padding) and the packed database container
// ("HLXZ": a 16-byte header and one zlib stream).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "util/byte_buffer.h"

namespace common_ketra {

inline constexpr std::size_t kCatalogueKeyBytes = 32;
inline constexpr std::size_t kCatalogueIvBytes = 16;
inline constexpr std::uint64_t kMaxPackedDatabaseBytes = 536870912;
inline constexpr std::uint8_t kPackedContainerVersion = 1;
// The largest catalogue file that is read whole into memory (to decipher it, or to copy it for an update); a
// larger one is refused before any of it is read.
inline constexpr std::uint64_t kMaxCatalogueFileBytes = 1073741824;

// Deciphers the whole file into `output` (emptied first). False with an empty output and a message on
// failure. The file is read at once and deciphered in place, over a few threads when it is large.
bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                         const std::vector<std::uint8_t>& iv, std::vector<std::uint8_t>* output,
                         std::string* message = nullptr);
// The same into a buffer that is not zero-filled first.
bool DecryptFileToBuffer(const std::filesystem::path& path, const std::vector<std::uint8_t>& key,
                         const std::vector<std::uint8_t>& iv, ByteBuffer* output,
                         std::string* message = nullptr);

// The whole file, read at once; refused before reading when it is larger than kMaxCatalogueFileBytes. False
// with an empty output and a message ("unable to read " and the path, or "input file has N bytes, beyond the
// accepted maximum") on failure.
bool ReadFileToMemory(const std::filesystem::path& path, ByteBuffer* output, std::string* message = nullptr);

// Enciphers bytes into a file, written beside it and moved into place, so that a failure leaves the old file.
bool EncryptBytesToFile(const std::vector<std::uint8_t>& plain, const std::vector<std::uint8_t>& key,
                        const std::vector<std::uint8_t>& iv, const std::filesystem::path& path,
                        std::string* message = nullptr);

// More than 15 bytes beginning with "HLXZ".
bool IsPackedDatabase(std::span<const std::uint8_t> bytes);

// Inflates a packed container into an output of the announced size; true when the inflated length equals the
// announced size. A stream that ends early or runs long is refused with both lengths.
bool UnpackDatabaseContainer(const std::vector<std::uint8_t>& container, std::vector<std::uint8_t>* output,
                             std::string* message = nullptr);
// The same into a buffer that is not zero-filled first, so that a short stream announcing a large size
// costs only the pages it fills.
bool UnpackDatabaseContainer(std::span<const std::uint8_t> container, ByteBuffer* output,
                             std::string* message = nullptr);

// Wraps bytes in a packed container (best compression).
std::vector<std::uint8_t> PackDatabaseContainer(const std::vector<std::uint8_t>& bytes);

}  // namespace common_ketra
