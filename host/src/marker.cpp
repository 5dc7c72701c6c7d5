/*
 * Builds 16-byte markers from a random number drawn once per run and an identity given by the
 * caller, and turns markers into lowercase hex text and back.
 */
#include "host/marker.h"

#include <random>

namespace cinema {

namespace {

// Drawn once per run, so that markers of two runs never meet.
UInt64 RunNonce() {
    static const UInt64 nonce = [] {
        std::random_device device;
        return (static_cast<UInt64>(device()) << 32) ^ device();
    }();
    return nonce;
}

constexpr std::size_t kMaxMarkerBytes = 64;

}  // namespace

GeMarker GeMarker::New(UInt64 identity) {
    std::vector<std::uint8_t> bytes(16);
    const UInt64 words[2] = {RunNonce(), identity};
    // Lowest byte first, whatever the machine's byte order: bytes 0 to 7 hold the nonce and 8 to
    // 15 the identity, so identity 0x0102 puts 0x02 in byte 8 and 0x01 in byte 9.
    for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(words[i / 8] >> (8 * (i % 8)));
    return GeMarker(std::move(bytes));
}

std::string GeMarker::ToHex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes_) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

std::optional<GeMarker> GeMarker::FromHex(std::string_view text) {
    // Two digits make one byte, hence the even length. Capital digits are refused further down, so
    // accepted text equals what ToHex writes.
    if (text.size() % 2 != 0 || text.size() > 2 * kMaxMarkerBytes) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return GeMarker(std::move(bytes));
}

}  // namespace cinema
