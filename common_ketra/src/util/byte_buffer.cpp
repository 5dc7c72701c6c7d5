/*
 * Allocates, grows and frees the block behind ByteBuffer. Memory comes from Allocate and goes back
 * through Release, whose std::free takes blocks of both malloc and aligned_alloc. Only resize
 * allocates, and only when the size outgrows capacity_; shrinking lowers size_ and keeps the
 * block.
 */
#include "util/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace common_ketra {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::uint8_t* Allocate(std::size_t size, std::size_t& capacity) {
    void* block = nullptr;
    if (size >= kHugePageBytes) {
        // aligned_alloc wants a size that is a multiple of the alignment, so 3 MiB becomes 4 MiB;
        // resize stores the rounded figure and can later grow into the rest without a new block.
        capacity = (size + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        block = std::aligned_alloc(kHugePageBytes, capacity);
#ifdef MADV_HUGEPAGE
        // Advice only: without huge pages the buffer works the same, with more page faults.
        if (block) ::madvise(block, capacity, MADV_HUGEPAGE);
#endif
    } else {
        capacity = size;
        block = std::malloc(size);
    }
    if (!block) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(block);
}

}  // namespace

void ByteBuffer::Release::operator()(std::uint8_t* bytes) const {
    std::free(bytes);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void ByteBuffer::resize(std::size_t size) {
    if (size > capacity_) {
        std::size_t capacity = 0;
        // Allocate may throw, so it runs before any member changes: the old bytes, size and
        // capacity then stay as they were.
        std::unique_ptr<std::uint8_t[], Release> grown(Allocate(size, capacity));
        if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
        bytes_ = std::move(grown);
        capacity_ = capacity;
    }
    size_ = size;
}

void ByteBuffer::clear() {
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace common_ketra
