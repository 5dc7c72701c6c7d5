// Installed font faces drawn through FreeType, one per file and face index, kept for the life of the
// process, with a glyph cache per pixel size.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/types.h"

namespace cinema::detail {

class FaceRaster {
public:
    // Null when the file does not read as a font face.
    static FaceRaster* Get(const std::string& file, Int32 face_index);

    // Sizes are the em size in pixels.
    Int32 TextWidth(std::string_view utf8, Float pixel_size);
    Int32 Ascent(Float pixel_size);
    Int32 LineHeight(Float pixel_size);
    // Calls `plot(x, y, coverage 1..255)` for every covered pixel of the text whose text cell's top-left
    // corner is at (x, y).
    void Render(std::string_view utf8, Float pixel_size, Int32 x, Int32 y,
                const std::function<void(Int32, Int32, Int32)>& plot);

    struct Impl;
    explicit FaceRaster(Impl* impl) : impl_(impl) {}
    ~FaceRaster();
    FaceRaster(const FaceRaster&) = delete;
    FaceRaster& operator=(const FaceRaster&) = delete;

private:
    Impl* impl_;
};

}  // namespace cinema::detail
