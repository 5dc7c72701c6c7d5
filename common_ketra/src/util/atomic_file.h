// Replacing a file's contents without ever leaving half a file: write beside it, flush, move into place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common_ketra {

// False with a message when the temporary file can't be written or moved; the old file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size,
                         std::string* message = nullptr);
inline bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text,
                                std::string* message = nullptr) {
    return WriteFileAtomically(path, text.data(), text.size(), message);
}
inline bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                                std::string* message = nullptr) {
    return WriteFileAtomically(path, bytes.data(), bytes.size(), message);
}

}  // namespace common_ketra
