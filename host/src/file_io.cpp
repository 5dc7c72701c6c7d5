#include "host/file_io.h"

#include <atomic>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "failure_injection.h"
#include "host/ram_disk.h"

namespace maxon {

namespace {

std::atomic<int> g_fail_writes{0};
std::atomic<unsigned> g_temp_counter{0};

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
    return std::filesystem::is_regular_file(url.GetSystemPath(), ec);
}

Result<std::vector<std::uint8_t>> IoReadFile(const Url& url) {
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
    if (size > kMaxReadFileBytes) return Error("file too large: " + url.ToString());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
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
    const auto path = url.GetSystemPath();
    auto temp = path;
    temp += ".partial-" + std::to_string(getpid()) + "-" + std::to_string(++g_temp_counter);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return Error("cannot write " + url.ToString());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return Error("cannot move " + url.ToString() + " into place");
    }
    return {};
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
    std::filesystem::remove(url.GetSystemPath(), ec);
    if (ec) return Error("cannot delete " + url.ToString() + ": " + ec.message());
    return {};
}

void FailNextFileWrites(int count) {
    g_fail_writes = count;
}

}  // namespace maxon
