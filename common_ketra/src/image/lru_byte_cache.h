// A cache of immutable shared values bounded by a byte total, most recently used first. Each instance has
// its own mutex, held only to look up and move an entry or to insert and evict; values are computed outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace common_ketra {

struct ByteCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::size_t entries = 0;
    std::size_t bytes = 0;
};

template <typename T>
class LruByteCache {
public:
    explicit LruByteCache(std::size_t limitBytes) : limit_(limitBytes) {}
    LruByteCache(const LruByteCache&) = delete;
    LruByteCache& operator=(const LruByteCache&) = delete;

    // The value under the key, moved to the front; null on a miss.
    std::shared_ptr<const T> Find(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = index_.find(key);
        if (it == index_.end()) {
            ++misses_;
            return nullptr;
        }
        ++hits_;
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->value;
    }

    // Adds the value at the front (replacing an entry of the same key) and evicts from the back while the
    // total exceeds the limit; the front entry always stays, even when it alone is larger.
    void Insert(const std::string& key, std::shared_ptr<const T> value, std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const auto it = index_.find(key); it != index_.end()) {
            total_ -= it->second->bytes;
            entries_.erase(it->second);
            index_.erase(it);
        }
        entries_.push_front(Entry{key, std::move(value), bytes});
        index_[key] = entries_.begin();
        total_ += bytes;
        while (total_ > limit_ && entries_.size() >= 2) {
            const Entry& last = entries_.back();
            total_ -= last.bytes;
            index_.erase(last.key);
            entries_.pop_back();
        }
    }

    ByteCacheStats Stats() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return {hits_, misses_, entries_.size(), total_};
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        index_.clear();
        total_ = 0;
        hits_ = misses_ = 0;
    }

    std::size_t Limit() const { return limit_; }

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const T> value;
        std::size_t bytes;
    };
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
    std::size_t total_ = 0;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

}  // namespace common_ketra
