// Installed font faces drawn through FreeType, one per file and face index, kept for the life of the
// process, with a glyph cache per pixel size.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "font.h"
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
    // Calls `row` for every pixel row of every glyph of the text whose text cell's top-left corner is at
    // (x, y), as Font::Render does.
    void Render(std::string_view utf8, Float pixel_size, Int32 x, Int32 y, const CoverageRow& row);

    struct Impl;
    explicit FaceRaster(Impl* impl) : impl_(impl) {}
    ~FaceRaster();
    FaceRaster(const FaceRaster&) = delete;
    FaceRaster& operator=(const FaceRaster&) = delete;

private:
    Impl* impl_;
};

}  // namespace cinema::detail
