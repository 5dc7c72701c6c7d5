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

std::int32_t ApplyLegacyFrameFlag(std::int32_t frame_choice, bool legacy_custom_frame) {
    return frame_choice == 0 && legacy_custom_frame ? 1 : frame_choice;
}

}  // namespace common_ketra
