#include "render_encode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace cinema::render {

namespace {

// For each byte k = 1..255 the least float in [0, 1] whose byte is k or more (at index k - 1).
using Steps = std::array<float, 255>;

Steps FindSteps(bool linear) {
    Steps steps{};
    const auto bits_of_one = std::bit_cast<std::uint32_t>(1.0f);
    for (int k = 1; k <= 255; ++k) {
        // Non-negative floats order as their bits: bisect on the bits for the first one reaching k.
        std::uint32_t lo = 0, hi = bits_of_one;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (EncodeChannelByFormula(std::bit_cast<float>(mid), linear) >= k)
                hi = mid;
            else
                lo = mid + 1;
        }
        steps[static_cast<std::size_t>(k - 1)] = std::bit_cast<float>(lo);
    }
    return steps;
}

}  // namespace

std::uint8_t EncodeChannelByFormula(float v, bool linear) {
    double c = std::clamp<double>(v, 0.0, 1.0);
    if (linear) c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(c * 255.0));
}

std::uint8_t EncodeChannel(float v, bool linear) {
    static const Steps encoded = FindSteps(true), plain = FindSteps(false);
    const Steps& steps = linear ? encoded : plain;
    if (std::isnan(v)) return EncodeChannelByFormula(v, linear);
    return static_cast<std::uint8_t>(std::upper_bound(steps.begin(), steps.end(), v) - steps.begin());
}

}  // namespace cinema::render
