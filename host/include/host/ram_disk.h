// In-memory disks of the host's core kit. A RAM disk lives while a reference to it is held; its files are
// reached through locations "ramdisk://<identifier>/<path>" and vanish with it.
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

class RamDisk {
public:
    explicit RamDisk(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& GetIdentifier() const { return identifier_; }
    // The disk's root folder.
    Result<Url> GetRoot() const;

    bool Exists(const std::string& path) const;
    Result<void> Write(const std::string& path, std::span<const std::uint8_t> bytes);
    Result<std::vector<std::uint8_t>> Read(const std::string& path) const;
    bool Remove(const std::string& path);
    std::size_t FileCount() const;

private:
    std::string identifier_;
    mutable std::mutex lock_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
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
