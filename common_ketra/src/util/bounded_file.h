// Reading a whole file that comes from outside with an upper bound on its size, so that a huge or endless
// file (a device, a pipe) never decides how much memory is taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace common_ketra {

enum class FileReadStatus { Ok, Unreadable, TooLarge };

// Reads the file into `text`. A regular file larger than `max_bytes` is refused by its size before anything
// is read; any other file as soon as more than `max_bytes` arrived. A folder, a missing file or a read error
// is Unreadable. `text` is empty unless the answer is Ok.
FileReadStatus ReadFileBounded(const std::filesystem::path& path, std::uint64_t max_bytes, std::string& text);

}  // namespace common_ketra
