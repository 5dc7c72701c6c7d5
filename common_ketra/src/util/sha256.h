// Streaming SHA-256 (FIPS 180-4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common_ketra {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();

    void Update(const void* data, std::size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // Applies the padding and answers the digest; the object starts afresh afterwards.
    Digest Finish();

    static Digest Of(const void* data, std::size_t size);

private:
    void Reset();
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_;
    std::size_t buffered_ = 0;
    std::uint64_t length_bits_ = 0;
};

// 64 lowercase hexadecimal digits.
std::string DigestToHex(const Sha256::Digest& digest);

}  // namespace common_ketra
