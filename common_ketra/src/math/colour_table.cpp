/*
 * Turns the lux samples of a pixel into its colour: BlendLumaSamples weighs each fragment by its
 * coverage, looks its colour up through Sample and mixes the weighted sum with the colour already
 * in rgb. SampleColourRamp exposes the same lookup, so both agree on the colour at a position.
 */
#include "math/colour_table.h"

#include <algorithm>
#include <cmath>

namespace common_ketra {

namespace {

inline RgbColour Sample(const ColourTable& table, double position) {
    if (table.empty()) return {0.5, 0.5, 0.5};
    double p = position;
    // The test is negated so that NaN, for which p < 1.0 is false, becomes 1.0 and never reaches
    // the cast to an index.
    if (!(p < 1.0)) p = 1.0;
    if (!(p > 0.0)) p = 0.0;
    const std::size_t last = table.size() - 1;
    // With three colours, position 0.75 gives s = 1.5, halfway between entries 1 and 2.
    const double s = static_cast<double>(last) * p;
    const std::size_t i0 = static_cast<std::size_t>(s);
    const std::size_t i1 = std::min(last, i0 + 1);
    const double t = s - static_cast<double>(i0);
    const RgbColour& a = table[i0];
    const RgbColour& b = table[i1];
    return {(1.0 - t) * a.r + t * b.r, (1.0 - t) * a.g + t * b.g, (1.0 - t) * a.b + t * b.b};
}

inline float ToLinear(float c) {
    return c > 0.0f ? std::pow(c, 2.2f) : 0.0f;
}

}  // namespace

RgbColour SampleColourRamp(const ColourTable& table, double position) {
    return Sample(table, position);
}

bool BlendLumaSamples(float* rgb, const LumaFragment* fragments, std::int32_t count, const ColourTable& table,
                      double range_min, double span, float opacity, bool show_unlit, bool linear) {
    if (rgb == nullptr || fragments == nullptr || count < 1) return false;
    float weight = 0.0f;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (std::int32_t i = 0; i < count; ++i) {
        const LumaFragment& f = fragments[i];
        const float w = std::min(f.coverage / 256.0f, 1.0f);
        if (!(w > 0.0f)) continue;
        if (!show_unlit && !(f.value > 0.0)) continue;
        const RgbColour c = Sample(table, (f.value - range_min) / span);
        float channels[3] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        if (linear) {
            for (float& ch : channels) ch = ToLinear(ch);
        }
        weight += w;
        for (int k = 0; k < 3; ++k) sum[k] += w * channels[k];
    }
    if (!(weight > 0.0f)) return false;
    // One fragment of coverage 128 at opacity 0.5 keeps 0.75 of the old colour and adds 0.25 of
    // its own.
    const float keep = 1.0f - std::min(weight, 1.0f) * opacity;
    for (int k = 0; k < 3; ++k) rgb[k] = keep * rgb[k] + opacity * sum[k];
    return true;
}

}  // namespace common_ketra
