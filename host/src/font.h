// The host's interface fonts (DejaVu Sans and DejaVu Sans Bold, rasterised with stb_truetype), shared by clip
// maps and user areas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace cinema::detail {

// A row of a glyph's pixel coverages handed to a drawing surface: x, y, the coverages and their count.
using CoverageRow = std::function<void(Int32, Int32, const std::uint8_t*, Int32)>;

std::vector<char32_t> DecodeUtf8(std::string_view text);
// The code point at byte i of the text (i below its size), i moved past it; U+FFFD for a malformed byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i);

struct FontMetrics {
    Int32 ascent = 0;       // pixels above the baseline
    Int32 line_height = 0;  // ascent plus descent
};

class Font {
public:
    // DejaVu Sans from the plugin's "res/fonts", else from the system's font folder; loaded once and kept for
    // the life of the process. Null when neither can be read.
    static const Font* Default();
    // DejaVu Sans Bold, found and kept as Default's face is. Null when neither file reads.
    static const Font* Bold();

    FontMetrics Metrics(Float pixel_height) const;
    Int32 TextWidth(std::string_view utf8, Float pixel_height) const;
    // Calls `row(x, y, coverage, count)` for every pixel row of every glyph of the text whose top-left
    // corner is at (x, y), glyph by glyph: `count` coverages (0 to 255) of the pixels from (x, y) rightwards.
    // A code point the face lacks is drawn as its missing-glyph box and noted (TakeMissingGlyphs).
    void Render(std::string_view utf8, Float pixel_height, Int32 x, Int32 y, const CoverageRow& row) const;

    explicit Font(std::vector<unsigned char> data);
    ~Font();
    bool IsValid() const { return valid_; }

private:
    struct Impl;
    std::vector<unsigned char> data_;
    std::unique_ptr<Impl> impl_;
    bool valid_ = false;
};

}  // namespace cinema::detail
