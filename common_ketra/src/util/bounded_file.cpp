/*
 * Applies the size limit twice, first to the size the file system reports and then to the bytes
 * that arrive, because a pipe or device has no useful size and a file can grow while it is read.
 */
#include "util/bounded_file.h"

#include <fstream>
#include <system_error>

namespace common_ketra {

FileReadStatus ReadFileBounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                               std::string& text) {
    text.clear();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || std::filesystem::is_directory(status)) return FileReadStatus::Unreadable;
    std::uint64_t expected = 0;
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error) return FileReadStatus::Unreadable;
        if (size > max_bytes) return FileReadStatus::TooLarge;
        // Only a hint for the reservation below; it stays 0 for anything but a regular file.
        expected = size;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileReadStatus::Unreadable;
    text.reserve(static_cast<std::size_t>(expected));
    constexpr std::size_t kChunk = 1 << 16;
    char chunk[kChunk];
    while (in) {
        in.read(chunk, kChunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        // Tested before appending, so `text` never exceeds the limit.
        if (text.size() + got > max_bytes) {
            text.clear();
            text.shrink_to_fit();
            return FileReadStatus::TooLarge;
        }
        text.append(chunk, got);
    }
    // Reaching the end also sets the fail bit, so only bad() tells a read error apart.
    if (in.bad()) {
        text.clear();
        return FileReadStatus::Unreadable;
    }
    return FileReadStatus::Ok;
}

}  // namespace common_ketra
