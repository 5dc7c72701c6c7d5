// FNV-1a style hashing with the 64-bit prime: each step XORs a value into the hash and multiplies by the prime
// (modulo 2^64). A step may take one byte or one whole 64-bit word; the start value is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common_ketra {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

class FnvHash {
public:
    explicit constexpr FnvHash(std::uint64_t start = kFnvOffsetBasis) : value_(start) {}

    // One step over a whole 64-bit value.
    constexpr FnvHash& MixWord(std::uint64_t word) {
        value_ = (value_ ^ word) * kFnvPrime;
        return *this;
    }
    // One step per byte.
    constexpr FnvHash& MixBytes(const std::uint8_t* begin, const std::uint8_t* end) {
        for (const std::uint8_t* p = begin; p != end; ++p) value_ = (value_ ^ *p) * kFnvPrime;
        return *this;
    }
    constexpr std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_;
};

}  // namespace common_ketra
