// Colouring the illuminance map: a colour read out of a table at a position 0..1, and the blend of the lux
// samples that fall into one pixel into that pixel's colour. Both run per pixel and allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "math/colour_ramps.h"

namespace common_ketra {

// Evenly spaced colours: the first at position 0, the last at 1. May be empty.
using ColourTable = std::vector<RgbColour>;

struct LumaFragment {
    double value = 0.0;     // lux
    float coverage = 0.0f;  // 256 covers the whole pixel
};

// Grey 0.5 for an empty table; the position is clamped to 0..1 (NaN gives the last colour).
RgbColour SampleColourRamp(const ColourTable& table, double position);

// Blends the fragments' table colours (position (value - range_min) / span) into rgb, three channels updated
// in place: rgb = (1 - min(W, 1) opacity) rgb + opacity S, with W the summed coverage (of 256) and S the
// coverage-weighted colour sum. Unlit fragments (value <= 0) count only with show_unlit; with linear the
// table colours are raised to the power 2.2. Returns whether the pixel was changed.
bool BlendLumaSamples(float* rgb, const LumaFragment* fragments, std::int32_t count, const ColourTable& table,
                      double range_min, double span, float opacity, bool show_unlit, bool linear);

}  // namespace common_ketra
