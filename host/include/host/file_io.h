// Whole-file reads and writes of the host's core kit, on the file system and on RAM disks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/result.h"
#include "host/url.h"

namespace maxon {

// Files larger than this are refused by IoReadFile.
inline constexpr std::uint64_t kMaxReadFileBytes = 1ull << 30;

bool IoFileExists(const Url& url);
Result<std::vector<std::uint8_t>> IoReadFile(const Url& url);
// A file-system file is written beside its place and then moved there, so a reader never sees half a file.
Result<void> IoWriteFile(const Url& url, std::span<const std::uint8_t> bytes);
// Deleting a missing file is no error.
Result<void> IoDelete(const Url& url);

// Failure injection: the next `count` writes fail.
void FailNextFileWrites(int count);

}  // namespace maxon
