/*
 * Reads, writes, tests and deletes whole files by URL, sending RAM disk locations to the disk
 * named by the URL's authority and the others to the file system. BaseFile builds an open, read or
 * write, close sequence on top of that: it holds the content in memory, loads it at the latest on
 * the first read, and stores written bytes in one go on Close. Counters let the next reads, writes
 * or opens fail on purpose.
 */
#include "host/file_io.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <system_error>

#include "failure_injection.h"
#include "host/output_file.h"
#include "host/ram_disk.h"

namespace maxon {

namespace {

// Failures still to be injected; each refused call takes one, on whichever thread it runs.
std::atomic<int> g_fail_writes{0};
std::atomic<int> g_fail_reads{0};

Result<RamDiskRef> DiskOf(const Url& url) {
    RamDiskRef disk = FindRamDisk(url.GetAuthority());
    if (!disk) return Error("RAM disk " + url.GetAuthority() + " does not exist");
    return disk;
}

}  // namespace

bool IoFileExists(const Url& url) {
    if (url.GetScheme() == kRamDiskScheme) {
        const auto disk = DiskOf(url);
        return disk && disk.GetValue()->Exists(url.GetPath());
    }
    if (!url.IsFile() || url.GetPath().empty()) return false;
    std::error_code ec;
    // Folders and paths that cannot be examined both answer false, since the error code is
    // dropped.
    return std::filesystem::is_regular_file(url.GetSystemPath(), ec);
}

Result<std::vector<std::uint8_t>> IoReadFile(const Url& url) {
    // Taken before the location is looked at, so a RAM disk read uses up an injected failure just
    // as a disk read does.
    if (cinema::detail::TakeInjectedFailure(g_fail_reads)) return Error("read refused: " + url.ToString());
    if (url.GetScheme() == kRamDiskScheme) {
        const auto disk = DiskOf(url);
        if (!disk) return disk.GetError();
        return disk.GetValue()->Read(url.GetPath());
    }
    if (!url.IsFile()) return Error("unsupported location " + url.ToString());
    std::error_code ec;
    const auto path = url.GetSystemPath();
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Error("cannot read " + url.ToString() + ": " + ec.message());
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxReadFileBytes) return Error("file too large: " + url.ToString());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A file that shrank after its size was taken makes the read come up short, which is an error
    // rather than a truncated result. An empty file reads zero bytes and succeeds.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return Error("cannot read " + url.ToString());
    }
    return bytes;
}

Result<void> IoWriteFile(const Url& url, std::span<const std::uint8_t> bytes) {
    if (cinema::detail::TakeInjectedFailure(g_fail_writes)) return Error("write refused: " + url.ToString());
    if (url.GetScheme() == kRamDiskScheme) {
        const auto disk = DiskOf(url);
        if (!disk) return disk.GetError();
        return disk.GetValue()->Write(url.GetPath(), bytes);
    }
    if (!url.IsFile() || url.GetPath().empty()) return Error("unsupported location " + url.ToString());
    return WriteOutputFile(url.GetSystemPath(), bytes);
}

Result<void> IoDelete(const Url& url) {
    if (url.GetScheme() == kRamDiskScheme) {
        const auto disk = DiskOf(url);
        if (!disk) return disk.GetError();
        disk.GetValue()->Remove(url.GetPath());
        return {};
    }
    if (!url.IsFile()) return Error("unsupported location " + url.ToString());
    std::error_code ec;
    // Removing a file that is not there sets no error code, so it counts as success.
    std::filesystem::remove(url.GetSystemPath(), ec);
    if (ec) return Error("cannot delete " + url.ToString() + ": " + ec.message());
    return {};
}

void FailNextFileWrites(int count) {
    // Replaces what was left instead of adding to it: 3 followed by 1 leaves one failure, and 0
    // ends the injection.
    g_fail_writes = count;
}

void FailNextFileReads(int count) {
    g_fail_reads = count;
}

}  // namespace maxon

namespace cinema {

namespace {
std::atomic<int> g_fail_opens{0};
}  // namespace

void FailNextFileOpens(int count) {
    g_fail_opens.store(std::max(0, count));
}

BaseFile* BaseFile::Alloc() {
    return new BaseFile();
}

void BaseFile::Free(BaseFile*& file) {
    delete file;
    file = nullptr;
}

namespace {

// A file-system file that exists and whose permissions let no one write it.
bool IsReadOnlyFile(const std::filesystem::path& path) {
    // A missing file is not read-only, so opening a new name for writing passes this test.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    using std::filesystem::perms;
    // One write bit of any class is enough: mode 0444 is read-only, 0464 is not. Whether this
    // process holds that right is not asked.
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) ==
           perms::none;
}

// The name in messages: its path in quotes.
std::string QuotedName(const Filename& name) {
    const maxon::Url url = maxon::Url::FromFilename(name);
    return "\"" + (url.IsFile() ? url.GetSystemPath().string() : url.ToString()) + "\"";
}

}  // namespace

// Answers false so that callers can record the reason and return in one statement.
bool BaseFile::Failed(std::string why) {
    error_ = std::move(why);
    return false;
}

// Opening for writing only checks the target; nothing is stored before Close. `open_` is set last,
// so a failed open leaves the object closed and ready for another try.
bool BaseFile::Open(const Filename& name, FileOpenMode mode) {
    if (open_) return Failed("the file is open already");
    if (!name.IsPopulated()) return Failed("no file is named");
    if (detail::TakeInjectedFailure(g_fail_opens)) return Failed("cannot open " + QuotedName(name));
    bytes_.clear();
    bytes_taken_ = false;
    write_failed_ = false;
    length_ = 0;
    position_ = 0;
    const maxon::Url url = maxon::Url::FromFilename(name);
    if (mode == FileOpenMode::Read) {
        if (url.IsFile()) {
            const std::filesystem::path path = url.GetSystemPath();
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            if (ec) return Failed("cannot read " + QuotedName(name) + ": " + ec.message());
            // The size can be had without read permission, so a trial open finds an unreadable
            // file now rather than at the first read.
            if (!std::ifstream(path, std::ios::binary)) return Failed("cannot read " + QuotedName(name));
            length_ = static_cast<Int64>(size);
        } else {
            // TakeBytes reads from `name_`, so it has to be set before the call. Content outside
            // the file system is loaded at once, because its length is taken from the bytes.
            name_ = name;
            if (!TakeBytes()) return false;
            length_ = static_cast<Int64>(bytes_.size());
        }
    } else if (IsExistingDirectory(name)) {
        return Failed(QuotedName(name) + " is a folder");
    } else if (url.IsFile() && IsReadOnlyFile(url.GetSystemPath())) {
        return Failed(QuotedName(name) + " is read-only");
    }
    name_ = name;
    mode_ = mode;
    open_ = true;
    error_.clear();
    return true;
}

bool BaseFile::TakeBytes() {
    auto read = maxon::IoReadFile(maxon::Url::FromFilename(name_));
    if (!read) return Failed(read.GetError().GetMessage());
    bytes_ = std::move(read.GetValue());
    bytes_taken_ = true;
    return true;
}

Int64 BaseFile::GetLength() const {
    if (!open_) return 0;
    return mode_ == FileOpenMode::Read ? length_ : static_cast<Int64>(bytes_.size());
}

// Appends to the buffer. A refused size, pointer or total marks the whole write as failed, and
// Close then stores nothing, even if later writes succeed.
bool BaseFile::WriteBytes(const void* data, Int64 size) {
    if (!open_ || mode_ != FileOpenMode::Write) return Failed("the file is not open for writing");
    if (size < 0 || (size > 0 && !data)) {
        write_failed_ = true;
        return Failed("there are no bytes to write");
    }
    if (bytes_.size() + static_cast<std::uint64_t>(size) > maxon::kMaxReadFileBytes) {
        write_failed_ = true;
        return Failed(QuotedName(name_) + " would pass " + std::to_string(maxon::kMaxReadFileBytes) +
                      " bytes");
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return true;
}

bool BaseFile::ReadBytes(void* data, Int64 size) {
    if (!open_ || mode_ != FileOpenMode::Read || size < 0 || (size > 0 && !data)) return false;
    // The first read loads the whole file; later ones copy from memory.
    if (!bytes_taken_ && !TakeBytes()) return false;
    // All or nothing: with 10 bytes and the position at 8, a read of 3 fails and the position
    // stays at 8. The position never passes the end, so the subtraction cannot wrap.
    if (static_cast<std::uint64_t>(size) > bytes_.size() - position_) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), size,
                static_cast<std::uint8_t*>(data));
    position_ += static_cast<std::size_t>(size);
    return true;
}

// Closing a closed file succeeds. The object ends closed and its bytes are dropped even when
// storing them fails, so a retry means opening and writing again. A file opened for writing and
// given no bytes is stored empty.
bool BaseFile::Close() {
    if (!open_) return true;
    open_ = false;
    bool ok = true;
    if (mode_ == FileOpenMode::Write && write_failed_) {
        // A part of the bytes is missing: the old file stays whole. The failed write's reason stays.
        ok = false;
    } else if (mode_ == FileOpenMode::Write) {
        const maxon::Result<void> written = maxon::IoWriteFile(maxon::Url::FromFilename(name_), bytes_);
        ok = written.IsOk();
        if (!ok) error_ = written.GetError().GetMessage();
    }
    bytes_.clear();
    bytes_taken_ = false;
    length_ = 0;
    return ok;
}

bool IsExistingDirectory(const Filename& name) {
    if (!name.IsPopulated()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(name.ToPath(), ec);
}

}  // namespace cinema
