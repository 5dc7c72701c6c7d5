// The name band's text as it was drawn before its cost followed the band: every attempt rasterised whole
// by RenderTextCoverage, the first character dropped while the ink is too low (at most 128 times). The
// standard the tests hold the band's pixels to and the benchmark its time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "image/text_raster.h"

namespace common_ketra::reference {

inline TextCoverage WholeRasterNameBandText(const std::string& name, std::int32_t textWidth,
                                            std::int32_t height, const std::uint8_t* fontBytes,
                                            std::int32_t fontByteCount) {
    TextStyle style;
    style.text = name;
    style.size = 0.75 * height / textWidth;
    style.alignY = 0.5;
    const int minimumInk = std::max(9, height * 52 / 100);
    TextCoverage coverage;
    for (int attempt = 0; attempt < 128; ++attempt) {
        coverage = RenderTextCoverage(style, textWidth, height, fontBytes, fontByteCount);
        if (!coverage.ok) break;
        int first = -1, last = -1;
        for (int r = 0; r < coverage.height; ++r) {
            const auto* row = coverage.coverage.data() + static_cast<std::size_t>(r) * coverage.width;
            if (std::any_of(row, row + coverage.width, [](std::uint8_t v) { return v > 16; })) {
                if (first < 0) first = r;
                last = r;
            }
        }
        if (first >= 0 && last - first + 1 >= minimumInk) break;
        if (style.text.size() < 2) break;
        std::size_t cut = 1;
        while (cut < style.text.size() && (static_cast<std::uint8_t>(style.text[cut]) & 0xC0u) == 0x80u)
            ++cut;
        style.text.erase(0, cut);
    }
    return coverage;
}

}  // namespace common_ketra::reference
