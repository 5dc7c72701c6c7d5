/*
 * Keeps one key and IV pair behind a mutex and fills it from hexadecimal environment text. Loading
 * decodes and length-checks both values before it stores either, so the holder gets a complete
 * pair or is left alone. Each store raises a counter, by which a reader can tell that the key
 * changed without copying it.
 */
#include "db/database_key_holder.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "db/catalogue_cipher.h"
#include "util/text.h"

namespace common_ketra {

namespace {

void Wipe(std::vector<std::uint8_t>& bytes) {
    // OPENSSL_cleanse is used because a plain memset on memory about to be dropped may be
    // optimised away, and clear alone leaves the bytes in the buffer.
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

DatabaseKeyHolder& DatabaseKeyHolder::Instance() {
    static DatabaseKeyHolder* holder = new DatabaseKeyHolder();
    return *holder;
}

void DatabaseKeyHolder::Store(std::vector<std::uint8_t> key, std::vector<std::uint8_t> iv) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        Wipe(key_);
        Wipe(iv_);
        key_ = std::move(key);
        iv_ = std::move(iv);
    }
    // Raised after the new pair is in place, so a thread that sees the new count and then copies
    // finds this pair or a later one.
    change_count_.fetch_add(1, std::memory_order_acq_rel);
}

bool DatabaseKeyHolder::HasKey() const {
    std::lock_guard<std::mutex> guard(lock_);
    return !key_.empty() && !iv_.empty();
}

std::vector<std::uint8_t> DatabaseKeyHolder::CopyKey() const {
    std::lock_guard<std::mutex> guard(lock_);
    return key_;
}

std::vector<std::uint8_t> DatabaseKeyHolder::CopyIv() const {
    std::lock_guard<std::mutex> guard(lock_);
    return iv_;
}

bool DecodeHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (text.size() % 2 != 0) return false;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            Wipe(bytes);
            return false;
        }
        // For example "3F" gives 3 * 16 + 15 = 63.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool LoadDatabaseKeyFromEnvironment() {
    const char* key_text = std::getenv(kCatalogueKeyVariable);
    const char* iv_text = std::getenv(kCatalogueIvVariable);
    if (!key_text || !iv_text) return false;
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> iv;
    if (!DecodeHex(key_text, key) || !DecodeHex(iv_text, iv) || key.size() != kCatalogueKeyBytes ||
        iv.size() != kCatalogueIvBytes) {
        Wipe(key);
        Wipe(iv);
        return false;
    }
    DatabaseKeyHolder::Instance().Store(std::move(key), std::move(iv));
    return true;
}

}  // namespace common_ketra
