// The bytes of a finished render: a linear channel value clamped to 0..1, sRGB-encoded under the linear
// workflow, rounded to the nearest of 256 levels. Internal to the renderer.
#pragma once

#include <cstdint>

namespace cinema::render {

// The byte of one channel by the formula (one power a call).
std::uint8_t EncodeChannelByFormula(float v, bool linear);

// The same byte through a table of the 255 values where the byte steps up (the formula rises with v, so
// the byte is the number of steps at or below v).
std::uint8_t EncodeChannel(float v, bool linear);

}  // namespace cinema::render
