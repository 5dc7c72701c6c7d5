// Whole-file reads and writes of the host's core kit, on the file system and on RAM disks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"
#include "host/string.h"
#include "host/url.h"

namespace maxon {

// Files larger than this are refused by IoReadFile.
inline constexpr std::uint64_t kMaxReadFileBytes = 1ull << 30;

bool IoFileExists(const Url& url);
Result<std::vector<std::uint8_t>> IoReadFile(const Url& url);
// A file-system file is written as an output file (host/output_file.h): beside its place and then moved
// there, so a reader never sees half a file; straight into a character device or a FIFO; never over a
// folder, socket or block device.
Result<void> IoWriteFile(const Url& url, std::span<const std::uint8_t> bytes);
// Deleting a missing file is no error.
Result<void> IoDelete(const Url& url);

// Failure injection: the next `count` writes fail.
void FailNextFileWrites(int count);
// Failure injection: the next `count` reads fail.
void FailNextFileReads(int count);

}  // namespace maxon

namespace cinema {

enum class FileOpenMode { Read, Write };

// A file opened for reading or writing. Writing replaces the file: the bytes go beside it and are moved
// into place when the file is closed, so a failed write leaves the old file whole; a file whose permissions
// let no one write is not opened for writing. Every call answers whether it worked.
class BaseFile {
public:
    static BaseFile* Alloc();
    static void Free(BaseFile*& file);

    // Opening a file-system file for reading takes its length; its bytes (at most maxon::kMaxReadFileBytes)
    // are taken at the first read, so a caller can refuse a file by its length before anything is read.
    bool Open(const Filename& name, FileOpenMode mode);
    Int64 GetLength() const;
    // False when the file is not open for writing or the bytes pass maxon::kMaxReadFileBytes. After a write
    // that failed, closing puts nothing in place: the file keeps what it held.
    bool WriteBytes(const void* data, Int64 size);
    // Exactly `size` bytes from the read position; false (nothing read) when fewer are left.
    bool ReadBytes(void* data, Int64 size);
    // For writing, puts the bytes in place; false when that fails or a write before it failed. Closing a
    // closed file answers true.
    bool Close();
    // Why the last Open, WriteBytes or Close that failed did ("cannot write "PATH": No space left on
    // device"); emptied by an Open that succeeds.
    const std::string& LastError() const { return error_; }

private:
    Filename name_;
    FileOpenMode mode_ = FileOpenMode::Read;
    bool open_ = false;
    std::vector<std::uint8_t> bytes_;
    bool bytes_taken_ = false;   // reading: the bytes were taken from the file
    bool write_failed_ = false;  // writing: a WriteBytes failed, so the bytes are not the whole file
    Int64 length_ = 0;           // reading: the length when the file was opened
    std::size_t position_ = 0;
    std::string error_;

    bool TakeBytes();
    bool Failed(std::string why);
};

// Whether the name is an existing folder of the file system.
bool IsExistingDirectory(const Filename& name);

// Failure injection: the next `count` calls of BaseFile::Open fail.
void FailNextFileOpens(int count);

}  // namespace cinema
