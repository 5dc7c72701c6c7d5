// Frame menu values: 0 no frame, 1 the custom frame a projector builds itself, and a catalogue frame as its
// accessory identifier plus 1000. Accessory menu entries use the same encoding.
#pragma once

#include <cstdint>

namespace common_ketra {

inline constexpr std::int32_t kCatalogueFrameChoiceOffset = 1000;

// The frame menu value of a catalogue frame accessory.
std::int32_t FrameChoiceFromAccessoryId(std::int32_t accessory_id);

// The accessory a frame menu value names; 0 for "no frame", the custom frame and every value up to 1000.
std::int32_t AccessoryIdFromFrameChoice(std::int32_t frame_choice);

// The frame choice in effect: a stored 0 with the older custom-frame flag on counts as the custom frame (1);
// every other choice stays.
std::int32_t ApplyLegacyFrameFlag(std::int32_t frame_choice, bool legacy_custom_frame);

}  // namespace common_ketra
