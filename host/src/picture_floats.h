// A picture file decoded to RGB floats (rows top first), in linear light or as stored, and its nearest-texel
// lookup. Internal to the host layer: the gobo light and the bitmap shader read pictures through it.
#pragma once

#include <vector>

#include "host/types.h"

namespace cinema {

class Filename;

struct FloatPicture {
    Int32 width = 0, height = 0;
    std::vector<float> rgb;

    // The texel at (u, v) of the unit square, v = 0 at the top; coordinates outside clamp to the edge.
    const float* At(Float u, Float v) const;
};

// False (the picture left empty) when the file does not decode.
bool LoadFloatPicture(const Filename& name, bool linear, FloatPicture& picture);

}  // namespace cinema
