// The render's channel bytes through the table against the formula: equal at every step of every byte
// (and the floats beside it), over a dense sweep of 0..1 and at the values outside it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "../src/render_encode.h"

namespace {

using cinema::render::EncodeChannel;
using cinema::render::EncodeChannelByFormula;

TEST(RenderEncode, TheTableGivesTheFormulasByte) {
    for (const bool linear : {true, false}) {
        SCOPED_TRACE(linear ? "sRGB" : "plain");
        int levels_seen = 0;
        // Around every step: each byte's first float and the floats next to it.
        for (float v = 0.0f; v <= 1.0f;) {
            const int byte = EncodeChannelByFormula(v, linear);
            for (int d = -3; d <= 3; ++d) {
                const float w = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) + d);
                if (d < 0 && v == 0.0f) continue;
                ASSERT_EQ(EncodeChannel(w, linear), EncodeChannelByFormula(w, linear)) << std::hexfloat << w;
            }
            ++levels_seen;
            // The next step: bisect for the first float of the next byte.
            std::uint32_t lo = std::bit_cast<std::uint32_t>(v), hi = std::bit_cast<std::uint32_t>(1.0f) + 1;
            while (lo < hi) {
                const std::uint32_t mid = lo + (hi - lo) / 2;
                if (EncodeChannelByFormula(std::bit_cast<float>(mid), linear) > byte)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            v = std::bit_cast<float>(lo);
        }
        EXPECT_EQ(levels_seen, 256);
        for (int i = 0; i <= 1 << 16; ++i) {
            const float v = static_cast<float>(i) / (1 << 16);
            ASSERT_EQ(EncodeChannel(v, linear), EncodeChannelByFormula(v, linear)) << std::hexfloat << v;
        }
        const float outside[] = {-0.0f,
                                 -1e-30f,
                                 -2.0f,
                                 1.0000001f,
                                 7.5f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
        for (const float v : outside)
            EXPECT_EQ(EncodeChannel(v, linear), EncodeChannelByFormula(v, linear)) << v;
    }
    EXPECT_EQ(EncodeChannel(0.5f, false), 128);
    EXPECT_EQ(EncodeChannel(0.5f, true), 188);  // 0.5 linear is 73.5 % in sRGB
}

}  // namespace
