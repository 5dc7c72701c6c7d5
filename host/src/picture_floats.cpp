/*
 * Reads single texels of a picture as floats. LoadFloatPicture takes the pixels from a held
 * picture or decodes the file, then points the result at one of two tables built once per process.
 * At turns (u, v) into a byte offset and looks up each channel in that table, so it needs a
 * picture whose load returned true.
 */
#include "picture_floats.h"

#include <algorithm>
#include <cmath>

#include "host/bitmap.h"
#include "host/held_picture.h"

namespace cinema {

namespace {

Float SrgbToLinear(Float c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::array<float, 256> MakeLevels(bool linear) {
    std::array<float, 256> levels{};
    for (int i = 0; i < 256; ++i) {
        const Float c = i / 255.0;
        levels[static_cast<std::size_t>(i)] = static_cast<float>(linear ? SrgbToLinear(c) : c);
    }
    return levels;
}

// With size 4, t = 0.5 gives 2 and t = 1.0 gives 3, clamped from 4. NaN and infinities give 0
// before the cast, which is undefined for NaN. size must be at least 1.
Int32 TexelIndex(Float t, Int32 size) {
    if (!std::isfinite(t)) return 0;
    return static_cast<Int32>(std::clamp(t * size, 0.0, static_cast<Float>(size - 1)));
}

}  // namespace

const std::array<float, 256>& PictureLevels(bool linear) {
    static const std::array<float, 256> stored = MakeLevels(false);
    static const std::array<float, 256> decoded = MakeLevels(true);
    return linear ? decoded : stored;
}

FloatPicture::Texel FloatPicture::At(Float u, Float v) const {
    const Int32 x = TexelIndex(u, width), y = TexelIndex(v, height);
    const std::uint8_t* p = &pixels->rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return {levels[p[0]], levels[p[1]], levels[p[2]]};
}

bool LoadFloatPicture(const Filename& name, bool linear, FloatPicture& picture) {
    // Emptied first, so that a false return leaves nothing of an earlier load.
    picture = FloatPicture();
    if (!name.IsPopulated()) return false;
    std::shared_ptr<const PicturePixels> pixels;
    if (const std::shared_ptr<const HeldPicture> held = FindHeldPicture(name)) {
        pixels = held->Pixels();
    } else {
        BaseBitmap bmp;
        if (bmp.Init(name) != ImageResult::Ok || bmp.GetBw() <= 0 || bmp.GetBh() <= 0) return false;
        auto decoded = std::make_shared<PicturePixels>();
        decoded->width = bmp.GetBw();
        decoded->height = bmp.GetBh();
        decoded->rgb = bmp.RgbBytes();
        pixels = std::move(decoded);
    }
    if (!pixels) return false;
    // The size is read before the pointer is moved away below.
    picture.width = pixels->width;
    picture.height = pixels->height;
    picture.pixels = std::move(pixels);
    picture.levels = PictureLevels(linear).data();
    return true;
}

}  // namespace cinema
