// Installed font faces drawn through FreeType, one per file and face index, kept for the life of the
// process, with a glyph cache per pixel size. A code point the face lacks is drawn and measured with the
// glyph of the first fallback face that holds it (FallbackFaces, chosen once per code point), at the same
// size on the same baseline; when no installed face holds it, the face's missing-glyph box, noted for
// TakeMissingGlyphs. Faces may be used from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "font.h"
#include "host/types.h"

namespace cinema::detail {

// A cached glyph's coverage (0 to 255): `rows` rows of `width` pixels, each row `stride` bytes apart, with
// kGlyphRowLead zero bytes before each row and at least as many after it (the last row's included).
inline constexpr Int32 kGlyphRowLead = 16;
struct GlyphImage {
    Int32 width = 0;
    Int32 rows = 0;
    Int32 stride = 0;
    const std::uint8_t* coverage = nullptr;
};
class GlyphRun;

class FaceRaster {
public:
    // Null when the file does not read as a font face.
    static FaceRaster* Get(const std::string& file, Int32 face_index);

    // Sizes are the em size in pixels.
    Int32 TextWidth(std::string_view utf8, Float pixel_size);
    Int32 Ascent(Float pixel_size);
    Int32 LineHeight(Float pixel_size);
    // Adds every glyph with ink of the text whose text cell's top-left corner is at (x, y) to the run (when
    // there is one) at its top-left pixel; answers the text's width as TextWidth does.
    Int32 Render(std::string_view utf8, Float pixel_size, Int32 x, Int32 y, GlyphRun* run);

    struct Impl;
    explicit FaceRaster(Impl* impl) : impl_(impl) {}
    ~FaceRaster();
    FaceRaster(const FaceRaster&) = delete;
    FaceRaster& operator=(const FaceRaster&) = delete;

private:
    Impl* impl_;
};

}  // namespace cinema::detail
