// Whole region fills of test cards, kept so that a preview asked for again with nothing changed is a copy.
// The key holds every value the fill reads; the text and picture buffers, shared and never changed, enter
// it by address, and an entry holds on to them so that no other buffer can take that address meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/lru_byte_cache.h"
#include "image/test_card_raster.h"

namespace common_ketra {

inline constexpr std::size_t kTestCardFillCacheLimit = 67108864;  // 64 MiB

struct TestCardFill {
    std::vector<std::uint8_t> pixels;                  // the region's rows, width x channels bytes each
    std::vector<std::shared_ptr<const void>> buffers;  // the layers' buffers named in the key
};

std::string TestCardFillKey(const TestCardState& state, const TestCardRegion& region);
// A fill of the whole region as a cache value.
std::shared_ptr<TestCardFill> NewTestCardFill(const TestCardState& state, std::vector<std::uint8_t> pixels);
// The process-wide cache; never destroyed, so render and detached threads may use it until exit.
LruByteCache<TestCardFill>& TestCardFillCache();

}  // namespace common_ketra
