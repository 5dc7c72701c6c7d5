// A buffer of bytes that is not zero-filled when it grows, for file images that are written whole right after
// they are allocated (a catalogue read from disk, deciphered or inflated). Buffers of 2 MiB and more are
// aligned to 2 MiB and offered to the kernel for huge pages, so that filling one costs a page fault per 2 MiB
// instead of one per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace common_ketra {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size) { resize(size); }
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + size_; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::span<const std::uint8_t> Bytes() const { return {data(), size_}; }

    // `size` bytes: the first min(old, new) keep their value, the others are unspecified. Growing past the
    // capacity moves the bytes into a new block; std::bad_alloc when there is no memory for it.
    void resize(std::size_t size);
    // No bytes; the memory is released.
    void clear();

private:
    struct Release {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], Release> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace common_ketra
