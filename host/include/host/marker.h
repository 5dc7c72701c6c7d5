// The host's unique node identifier (GeMarker): a few bytes, new for every object and every copy, kept when a
// document is saved and loaded again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace cinema {

class GeMarker {
public:
    GeMarker() = default;  // no bytes
    explicit GeMarker(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // 16 bytes unique to the process's run and the identity.
    static GeMarker New(UInt64 identity);

    const std::uint8_t* Bytes() const { return bytes_.data(); }
    Int32 Size() const { return static_cast<Int32>(bytes_.size()); }

    // Lower-case hexadecimal digits, and back (none for odd lengths, other characters or over 64 bytes).
    std::string ToHex() const;
    static std::optional<GeMarker> FromHex(std::string_view text);

    bool operator==(const GeMarker&) const = default;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace cinema
