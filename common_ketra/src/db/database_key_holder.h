// The process-wide holder of the catalogue cipher's key and IV. The embedding program stores them at run time;
// they are never part of the code. Readers get copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace common_ketra {

// The settings the embedding program reads the key and IV from: hexadecimal text, 64 and 32 digits.
inline constexpr const char* kCatalogueKeyVariable = "HALYX_CATALOGUE_KEY";
inline constexpr const char* kCatalogueIvVariable = "HALYX_CATALOGUE_IV";

class DatabaseKeyHolder {
public:
    // Never destroyed: detached threads may open the catalogue at process exit.
    static DatabaseKeyHolder& Instance();

    // Replace both vectors (empty clears) and raise the change count by one.
    void Store(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv);
    void Clear() { Store({}, {}); }

    // True when key and IV are both non-empty.
    bool HasKey() const;
    std::vector<std::uint8_t> CopyKey() const;
    std::vector<std::uint8_t> CopyIv() const;
    // Read without the lock.
    std::int64_t ChangeCount() const { return change_count_.load(std::memory_order_acquire); }

private:
    DatabaseKeyHolder() = default;

    mutable std::mutex lock_;
    std::vector<std::uint8_t> key_;
    std::vector<std::uint8_t> iv_;
    std::atomic<std::int64_t> change_count_{0};
};

// Hexadecimal text (either case, nothing else) to bytes; false for an odd length or another character.
bool DecodeHex(const std::string& text, std::vector<std::uint8_t>& bytes);

// Stores the key and IV of the two environment settings in the holder when both are present and decode to 32
// and 16 bytes; answers whether it stored them. Nothing is logged: the values are secret.
bool LoadDatabaseKeyFromEnvironment();

}  // namespace common_ketra
