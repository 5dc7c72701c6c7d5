// In-memory disks of the host's core kit. A RAM disk lives while a reference to it is held; its files are
// reached through locations "ramdisk://<identifier>/<path>" and vanish with it. A file holds bytes, or
// content kept in its own form (a picture, say) that readers able to use it take as it is, shared by counted
// references, and that becomes bytes only for a reader of bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"
#include "host/string.h"
#include "host/url.h"

namespace maxon {

// Content a RAM-disk file keeps in its own form; Encode gives the file's bytes.
class RamDiskContent {
public:
    virtual ~RamDiskContent() = default;
    virtual Result<std::vector<std::uint8_t>> Encode() const = 0;
};

class RamDisk {
public:
    explicit RamDisk(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& GetIdentifier() const { return identifier_; }
    // The disk's root folder.
    Result<Url> GetRoot() const;

    bool Exists(const std::string& path) const;
    Result<void> Write(const std::string& path, std::span<const std::uint8_t> bytes);
    // Writes a file that holds `content` (never null).
    Result<void> WriteContent(const std::string& path, std::shared_ptr<const RamDiskContent> content);
    // The file's bytes; those of a content file are encoded for each read.
    Result<std::vector<std::uint8_t>> Read(const std::string& path) const;
    // The content a file holds; null for a file of bytes or no file.
    std::shared_ptr<const RamDiskContent> ReadContent(const std::string& path) const;
    bool Remove(const std::string& path);
    std::size_t FileCount() const;

private:
    std::string identifier_;
    mutable std::mutex lock_;
    struct File {
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<const RamDiskContent> content;
    };
    std::map<std::string, File> files_;
};

using RamDiskRef = std::shared_ptr<RamDisk>;

// A RAM disk under the identifier; while one with that identifier is alive, the same disk. An empty
// identifier makes a new disk with an identifier of its own.
Result<RamDiskRef> CreateRamDisk(const String& identifier);
// The live disk of a location's authority, or null.
RamDiskRef FindRamDisk(const std::string& identifier);
std::size_t LiveRamDiskCount();

// Failure injection: the next `count` creations (or root requests) fail.
void FailNextRamDiskCreations(int count);
void FailNextRamDiskRoots(int count);

}  // namespace maxon
