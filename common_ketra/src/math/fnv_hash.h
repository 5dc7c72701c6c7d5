// The 64-bit FNV-1a step over whole words, shared by the change keys of the illuminance map: h = (h XOR w) x
// the FNV prime, with 64-bit wrap-around; doubles enter by their bit patterns.
#pragma once

#include <bit>
#include <cstdint>

namespace common_ketra {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

constexpr std::uint64_t FnvMix(std::uint64_t h, std::uint64_t word) {
    return (h ^ word) * kFnvPrime;
}
constexpr std::uint64_t FnvMixDouble(std::uint64_t h, double value) {
    return FnvMix(h, std::bit_cast<std::uint64_t>(value));
}

}  // namespace common_ketra
