// The arrays of a polygon object and of a UVW tag, which copies share until one of them writes: copying an
// array takes a reference to the same items, and the first write through an array that is not their only
// holder gives it items of its own, so the other holders keep what they had. Holders on several threads may
// copy, read, write and free their arrays at once; one array, like any value, is used by one thread at a
// time.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace cinema {

template <typename T>
class SharedArray {
public:
    SharedArray() noexcept = default;
    SharedArray(const SharedArray& other) noexcept : items_(other.items_) {
        if (items_) items_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    SharedArray(SharedArray&& other) noexcept : items_(std::exchange(other.items_, nullptr)) {}
    SharedArray& operator=(SharedArray other) noexcept {
        std::swap(items_, other.items_);
        return *this;
    }
    ~SharedArray() { Drop(); }

    const std::vector<T>& Read() const noexcept { return items_ ? items_->values : Empty(); }
    std::size_t Size() const noexcept { return items_ ? items_->values.size() : 0; }

    // The items to write, made this array's own first while others hold them too; null when that copy
    // cannot be made.
    std::vector<T>* Write() noexcept {
        // Acquire: every read of a holder that has let the items go happens before this array writes them.
        if (items_ && items_->holders.load(std::memory_order_acquire) == 1) return &items_->values;
        Items* own = Copy();
        if (!own) return nullptr;
        Drop();
        items_ = own;
        return &items_->values;
    }

    // New size, keeping what fits; false (nothing changed) when the items cannot be made.
    bool Resize(std::size_t count) noexcept {
        if (count == Size()) return true;
        std::vector<T>* values = Write();
        if (!values) return false;
        try {
            values->resize(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // A copy with items of its own, shared with no one; throws std::bad_alloc when they cannot be made.
    SharedArray Unshared() const {
        SharedArray copy;
        if (items_) {
            copy.items_ = Copy();
            if (!copy.items_) throw std::bad_alloc();
        }
        return copy;
    }

    // Whether both arrays hold the same items.
    bool SharesItemsWith(const SharedArray& other) const noexcept {
        return items_ != nullptr && items_ == other.items_;
    }

private:
    struct Items {
        std::atomic<std::size_t> holders{1};
        std::vector<T> values;
    };

    static const std::vector<T>& Empty() noexcept {
        static const std::vector<T> empty;
        return empty;
    }

    // New items holding a copy of this array's values; null when out of memory.
    Items* Copy() const noexcept {
        try {
            auto own = std::make_unique<Items>();
            if (items_) own->values = items_->values;
            return own.release();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    void Drop() noexcept {
        // Release: this holder's reads happen before whichever holder frees or writes the items next.
        if (items_ && items_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete items_;
        items_ = nullptr;
    }

    Items* items_ = nullptr;
};

}  // namespace cinema
