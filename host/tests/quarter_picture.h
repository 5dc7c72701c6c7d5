// The test picture of the renderer tests: 2 x 2 pixels, red and green over blue and white, saved as PNG.
#pragma once

#include "host/bitmap.h"

namespace cinema {

inline bool SaveQuarterPicture(const Filename& file) {
    BaseBitmap picture;
    if (picture.Init(2, 2, 24) != ImageResult::Ok) return false;
    picture.SetPixel(0, 0, 255, 0, 0);
    picture.SetPixel(1, 0, 0, 255, 0);
    picture.SetPixel(0, 1, 0, 0, 255);
    picture.SetPixel(1, 1, 255, 255, 255);
    return picture.Save(file, kImageFormatPng) == ImageResult::Ok;
}

}  // namespace cinema
