/*
 * Writes the bytes to a new file in the target's folder, flushes it, then renames it over the
 * target, so whoever opens the path finds either the old contents or the new ones.
 */
#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace common_ketra {

namespace {

// The same folder keeps the rename within one directory; process id and counter give concurrent
// writers different names.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    return path.parent_path() / (path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)));
}

bool Fail(std::string* message, const std::string& text) {
    if (message) *message = text;
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size,
                         std::string* message) {
    const std::filesystem::path temporary = TemporaryPathBeside(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(message, "unable to create " + temporary.string() + ": " + std::strerror(errno));
    const auto* bytes = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    // One write may take only part: if 4 of 10 bytes go out, the next call starts at byte 4 with 6
    // left.
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    const int saved_errno = errno;
    // The flush comes before the rename, so that a crash can't leave the target's name on data
    // that never reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return Fail(message, "unable to write " + temporary.string() + ": " + std::strerror(saved_errno));
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        ::unlink(temporary.c_str());
        return Fail(message, "unable to move " + temporary.string() + " into place: " + error.message());
    }
    return true;
}

}  // namespace common_ketra
