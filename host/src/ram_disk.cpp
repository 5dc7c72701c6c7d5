/*
 * Keeps files in memory under normalised paths, each disk guarding its own map with a mutex, while
 * a registry finds disks by identifier. A file holds either plain bytes or a content object, which
 * Read encodes on each call. The registry has weak references only, so a disk lives just as long
 * as somebody holds it. Creations and root lookups can be made to fail a set number of times.
 */
#include "host/ram_disk.h"

#include <filesystem>

namespace maxon {

namespace {

struct RamDiskRegistry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<RamDisk>> disks;
    std::uint64_t anonymous = 0;
    int fail_creations = 0;
    int fail_roots = 0;
};

// Never destroyed: disks may be dropped by static clean-up of modules after this library's.
RamDiskRegistry& Registry() {
    static RamDiskRegistry* registry = new RamDiskRegistry();
    return *registry;
}

// Takes the registry's lock itself and so must not be called with it held, as the mutex is not
// recursive; CreateRamDisk, which holds it, counts its failures down inline.
bool TakeFailure(int& counter) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    if (counter <= 0) return false;
    --counter;
    return true;
}

// The added slash anchors the path, so that ".." cannot climb above the root: "a/../b/" becomes
// "/b/" and then "/b", "../b" also "/b", and an empty path "/".
std::string NormalPath(const std::string& path) {
    std::string p = std::filesystem::path("/" + path).lexically_normal().generic_string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

Result<Url> RamDisk::GetRoot() const {
    if (TakeFailure(Registry().fail_roots)) return Error("the RAM disk has no root");
    return Url(std::string(kRamDiskScheme), identifier_, "/");
}

bool RamDisk::Exists(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    return files_.count(NormalPath(path)) != 0;
}

Result<void> RamDisk::Write(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string key = NormalPath(path);
    if (key == "/") return Error("cannot write the root folder of RAM disk " + identifier_);
    // Filled before the lock is taken, so that copying many bytes does not hold up other callers.
    // The new File replaces the old one whole, including any content object it had.
    File file;
    file.bytes.assign(bytes.begin(), bytes.end());
    std::lock_guard<std::mutex> guard(lock_);
    files_[key] = std::move(file);
    return {};
}

Result<void> RamDisk::WriteContent(const std::string& path, std::shared_ptr<const RamDiskContent> content) {
    const std::string key = NormalPath(path);
    if (key == "/") return Error("cannot write the root folder of RAM disk " + identifier_);
    if (!content) return Error("no content to write to " + path + " on RAM disk " + identifier_);
    File file;
    file.content = std::move(content);
    std::lock_guard<std::mutex> guard(lock_);
    files_[key] = std::move(file);
    return {};
}

Result<std::vector<std::uint8_t>> RamDisk::Read(const std::string& path) const {
    std::shared_ptr<const RamDiskContent> content;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = files_.find(NormalPath(path));
        if (it == files_.end()) return Error("no file " + path + " on RAM disk " + identifier_);
        if (!it->second.content) return it->second.bytes;
        // The shared pointer keeps the content alive through the encoding, even if the file is
        // overwritten or removed meanwhile.
        content = it->second.content;
    }
    // Encoded without the lock: the other files stay at hand meanwhile.
    return content->Encode();
}

std::shared_ptr<const RamDiskContent> RamDisk::ReadContent(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = files_.find(NormalPath(path));
    // Null stands for a missing file as well as for one written as plain bytes.
    return it == files_.end() ? nullptr : it->second.content;
}

bool RamDisk::Remove(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    return files_.erase(NormalPath(path)) != 0;
}

std::size_t RamDisk::FileCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return files_.size();
}

Result<RamDiskRef> CreateRamDisk(const String& identifier) {
    RamDiskRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.fail_creations > 0) {
        --r.fail_creations;
        return Error("the host refused to create a RAM disk");
    }
    std::string id = identifier.Utf8();
    if (id.find_first_of("/\\:") != std::string::npos) return Error("invalid RAM disk identifier " + id);
    if (id.empty()) id = "ramdisk-" + std::to_string(++r.anonymous);
    if (const auto it = r.disks.find(id); it != r.disks.end()) {
        // Asking again for a live identifier gives the same disk. Once the last holder is gone,
        // lock() gives null and a new, empty disk takes over the entry.
        if (RamDiskRef live = it->second.lock()) return live;
    }
    auto disk = std::make_shared<RamDisk>(id);
    r.disks[id] = disk;
    return disk;
}

RamDiskRef FindRamDisk(const std::string& identifier) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    const auto it = Registry().disks.find(identifier);
    return it == Registry().disks.end() ? nullptr : it->second.lock();
}

std::size_t LiveRamDiskCount() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    std::size_t n = 0;
    // Entries of dropped disks stay in the map until their identifier is used again, so the map's
    // size would count too many.
    for (const auto& [id, disk] : Registry().disks) n += disk.expired() ? 0 : 1;
    return n;
}

void FailNextRamDiskCreations(int count) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().fail_creations = count;
}

void FailNextRamDiskRoots(int count) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().fail_roots = count;
}

}  // namespace maxon
