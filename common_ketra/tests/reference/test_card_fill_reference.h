// The region fill of the test card written straight from its definition: EvaluateTestCard at the card point
// of every pixel. The standard the span fill is held to, byte for byte, in the tests and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/test_card_raster.h"

namespace common_ketra::reference {

inline void FillTestCardRows(const TestCardState& state, const TestCardRegion& R, std::int32_t firstRow,
                             std::int32_t endRow, std::uint8_t* pixels) {
    if (R.width < 1 || R.height < 1 || !pixels) return;
    if (R.channels != 3 && R.channels != 4) return;
    const RegionFilter filter = TestCardRegionFilter(state, R);
    const double W = state.layout.width, H = state.layout.height;
    const int ch = R.channels;
    const auto byte = [&R](double c) -> std::uint8_t {
        c = c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0;
        return R.sRGB == 1 ? SRGBEncodeByte(c) : static_cast<std::uint8_t>(static_cast<int>(c * 255.0 + 0.5));
    };
    const std::int32_t rowEnd = endRow < R.height ? endRow : R.height;
    for (std::int32_t r = firstRow > 0 ? firstRow : 0; r < rowEnd; ++r) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(r) * R.width * ch;
        const double v = R.v0 + (R.v1 - R.v0) * (r + 0.5) / R.height;
        for (std::int32_t k = 0; k < R.width; ++k) {
            std::uint8_t* px = row + static_cast<std::size_t>(k) * ch;
            const double u = R.u0 + (R.u1 - R.u0) * (k + 0.5) / R.width;
            if (ch == 4) px[3] = 255;
            if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) {
                px[0] = px[1] = px[2] = 0;
                continue;
            }
            const Rgb c = EvaluateTestCard(state, filter.layout, u * W, v * H, filter.aa);
            px[0] = byte(c.r);
            px[1] = byte(c.g);
            px[2] = byte(c.b);
        }
    }
}

}  // namespace common_ketra::reference
