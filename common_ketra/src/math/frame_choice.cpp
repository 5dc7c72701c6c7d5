#include "math/frame_choice.h"

#include <limits>

namespace common_ketra {

std::int32_t FrameChoiceFromAccessoryId(std::int32_t accessory_id) {
    // Wraps like the host's 32-bit arithmetic instead of overflowing for identifiers near the top.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(accessory_id) +
                                     static_cast<std::uint32_t>(kCatalogueFrameChoiceOffset));
}

std::int32_t AccessoryIdFromFrameChoice(std::int32_t frame_choice) {
    return frame_choice > kCatalogueFrameChoiceOffset ? frame_choice - kCatalogueFrameChoiceOffset : 0;
}

}  // namespace common_ketra
