/*
 * Writes a file so that its path shows the old content until the new one is finished: the bytes go
 * to a temporary file beside the target, and a rename puts it into place. Symbolic links are
 * followed first, so the file behind a link is replaced and the link stays. Character devices and
 * FIFOs are written directly, and what they received cannot be taken back. The order is Open,
 * Write, Commit; a failed write is remembered and reported by Commit, and output that was not
 * committed is dropped on destruction or at the next Open.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

namespace maxon {

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

// Shared by the whole process, so two outputs open on the same target get different temporary
// names; the process id in the name separates processes.
std::atomic<unsigned> g_temporary_counter{0};

std::string Quoted(const fs::path& path) {
    std::string text(1, '"');
    text += path.native();
    text += '"';
    return text;
}

std::string SystemText(int error) {
    return std::strerror(error);
}

// What stands at a path that is not a link, in the words of a refusal; empty for a kind that is written.
std::string RefusedKind(mode_t mode) {
    if (S_ISREG(mode) || S_ISCHR(mode) || S_ISFIFO(mode)) return {};
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "neither a regular file, a character device nor a FIFO";
}

bool IsStream(mode_t mode) {
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// A comparable form for a path that may not exist: links are resolved in the part that exists and
// the rest is kept as written. If that fails, the path is only made absolute and normalized as
// text.
fs::path Spelled(const fs::path& path) {
    std::error_code error;
    fs::path spelled = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) spelled = fs::absolute(path, error);
    return spelled.lexically_normal();
}

}  // namespace

Result<OutputTarget> ResolveOutputTarget(const fs::path& given) {
    if (given.empty()) return Error("no output path is given");
    fs::path path = given;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            const int error = errno;
            // Nothing stands there yet: a new file (whose folder must exist).
            if (error == ENOENT) return OutputTarget{path, OutputKind::kFile};
            return Error(Quoted(given) + " cannot be looked up: " + SystemText(error));
        }
        if (!S_ISLNK(status.st_mode)) {
            if (const std::string kind = RefusedKind(status.st_mode); !kind.empty()) {
                return Error(Quoted(given) + (path == given ? "" : " names " + Quoted(path) + ", which") +
                             " is " + kind + ", not a file to write");
            }
            // The mode bits are tested because a rename needs write permission on the folder, not
            // on the file: one with mode 0444 would otherwise be replaced.
            if (S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                return Error(Quoted(given) + " is read-only");
            return OutputTarget{path, IsStream(status.st_mode) ? OutputKind::kStream : OutputKind::kFile};
        }
        // Forty links are followed and the next one is refused, so a link that leads back to
        // itself ends in an error instead of an endless loop.
        if (hops >= kMaxLinkHops) return Error(Quoted(given) + ": too many levels of symbolic links");
        std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size() - 1);
        if (length < 0) return Error(Quoted(given) + " cannot be followed: " + SystemText(errno));
        const fs::path to(std::string(link.data(), static_cast<std::size_t>(length)));
        // A relative link counts from the folder that holds it: /a/b/l pointing to ../c gives
        // /a/b/../c.
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
}

// Two existing files are compared by identity, so hard links to one file count as the same.
// Otherwise the spellings decide, and a path that cannot be resolved takes part as it was given.
bool SameOutputTarget(const fs::path& a, const fs::path& b) {
    const Result<OutputTarget> ta = ResolveOutputTarget(a);
    const Result<OutputTarget> tb = ResolveOutputTarget(b);
    const fs::path pa = ta ? ta.GetValue().path : a;
    const fs::path pb = tb ? tb.GetValue().path : b;
    std::error_code error;
    if (fs::exists(pa, error) && fs::exists(pb, error)) {
        const bool same = fs::equivalent(pa, pb, error);
        if (!error) return same;
    }
    return Spelled(pa) == Spelled(pb);
}

OutputFile::~OutputFile() {
    Abandon();
}

Result<void> OutputFile::Open(const fs::path& path) {
    Abandon();
    given_ = path.string();
    failed_ = false;
    error_ = 0;
    const Result<OutputTarget> target = ResolveOutputTarget(path);
    if (!target) return target.GetError();
    target_ = target.GetValue();
    if (target_.kind == OutputKind::kStream) {
        writing_ = target_.path;
        fd_ = ::open(writing_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return Error("cannot open " + Quoted(given_) + ": " + SystemText(errno));
        struct stat status {};
        // The kind was decided before the open, so the descriptor itself is checked again. Abandon
        // then closes it but removes nothing, since the kind is still a stream.
        if (::fstat(fd_, &status) != 0 || !IsStream(status.st_mode)) {
            Abandon();
            return Error(Quoted(given_) + " changed while it was opened");
        }
        return {};
    }
    // The temporary file stands in the target's folder because a rename cannot cross file systems.
    // For /d/a.png, process 812 and counter 3 it is /d/a.png.part-812-3.
    const std::string stem = target_.path.string() + ".part-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
        writing_ = stem + std::to_string(g_temporary_counter.fetch_add(1));
        // Created afresh: a file or link left under that name is never written through.
        fd_ = ::open(writing_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name already taken is worth another attempt; other errors end the search.
        if (fd_ < 0 && errno != EEXIST) {
            const int error = errno;
            writing_.clear();
            return Error("cannot create a file beside " + Quoted(given_) + ": " + SystemText(error));
        }
    }
    if (fd_ < 0) {
        writing_.clear();
        return Error("cannot find a free temporary name beside " + Quoted(given_));
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    // The mode given at creation is reduced by the umask, while fchmod sets the bits exactly.
    if (::stat(target_.path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
    return {};
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A call may take only part of the data: if 4096 of 10000 bytes are taken, the next one
        // starts at byte 4096 with 5904 left.
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            failed_ = true;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Result<void> OutputFile::Commit() {
    if (fd_ < 0) return Error("the output " + Quoted(given_) + " is not open");
    // Closed before the rename because close can still report a write error. Its errno is saved at
    // once, before later calls change it, and fd_ is cleared whatever the outcome so that Abandon
    // does not close it again.
    const int closed = ::close(fd_);
    const int close_error = errno;
    fd_ = -1;
    if (failed_ || closed != 0) {
        const std::string why = SystemText(failed_ ? error_ : close_error);
        if (target_.kind == OutputKind::kFile) ::unlink(writing_.c_str());
        writing_.clear();
        return Error("cannot write " + Quoted(given_) + ": " + why);
    }
    if (target_.kind == OutputKind::kFile && ::rename(writing_.c_str(), target_.path.c_str()) != 0) {
        const int error = errno;
        ::unlink(writing_.c_str());
        writing_.clear();
        return Error("cannot move the new " + Quoted(given_) + " into place: " + SystemText(error));
    }
    writing_.clear();
    return {};
}

// Does nothing to a committed file, since Commit has already reset fd_. For a stream, writing_ is
// the device or FIFO itself, so it must not be unlinked.
void OutputFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (target_.kind == OutputKind::kFile && !writing_.empty()) ::unlink(writing_.c_str());
    }
    writing_.clear();
}

Result<void> WriteOutputFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    OutputFile out;
    if (Result<void> opened = out.Open(path); !opened) return opened;
    // The result can be dropped here: Commit reports the remembered failure.
    out.Write(bytes.data(), bytes.size());
    return out.Commit();
}

Result<void> MakeOutputFolder(const fs::path& file) {
    const fs::path folder = file.parent_path();
    if (folder.empty()) return {};
    std::error_code looked;
    if (fs::is_directory(folder, looked)) return {};
    const auto refused = [&folder](const std::string& why) {
        return Error("cannot make the folder " + Quoted(folder) + ": " + why);
    };
    // A link to nothing would be made through: name it rather than the system's "File exists".
    for (fs::path part = folder; !part.empty() && part != part.parent_path(); part = part.parent_path()) {
        if (fs::is_symlink(fs::symlink_status(part, looked)) && !fs::exists(part, looked))
            return refused(Quoted(part) + " is a link to a missing path");
    }
    if (fs::exists(folder, looked)) return refused("it is not a folder");
    std::error_code error;
    fs::create_directories(folder, error);
    // Success is judged by what stands there now, so a folder that another process made in the
    // meantime counts too.
    if (fs::is_directory(folder, looked)) return {};
    return refused(error ? error.message() : std::string("it was not made"));
}

}  // namespace maxon
