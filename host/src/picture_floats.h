// A picture's RGB bytes (rows top first) read as floats in linear light or as stored, through a 256-entry
// table per reading, and its nearest-texel lookup. The bytes are shared: a picture held on a RAM disk lends
// its own, so every light or shader that shows it reads one buffer. Internal to the host layer: the gobo
// light and the bitmap shader read pictures through it.
#pragma once

#include <array>
#include <memory>

#include "host/types.h"

namespace cinema {

class Filename;
struct PicturePixels;

// The float of every byte value: c / 255, or that decoded from sRGB to linear light.
const std::array<float, 256>& PictureLevels(bool linear);

struct FloatPicture {
    Int32 width = 0, height = 0;
    std::shared_ptr<const PicturePixels> pixels;
    const float* levels = nullptr;

    struct Texel {
        float r = 0.0f, g = 0.0f, b = 0.0f;
    };
    // The texel at (u, v) of the unit square, v = 0 at the top; coordinates outside clamp to the edge.
    Texel At(Float u, Float v) const;
};

// False (the picture left empty) when the file does not decode, or a held picture cannot be made.
bool LoadFloatPicture(const Filename& name, bool linear, FloatPicture& picture);

}  // namespace cinema
