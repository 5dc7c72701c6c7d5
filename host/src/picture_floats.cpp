#include "picture_floats.h"

#include <algorithm>
#include <cmath>

#include "host/bitmap.h"

namespace cinema {

namespace {

Float SrgbToLinear(Float c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Int32 Texel(Float t, Int32 size) {
    if (!std::isfinite(t)) return 0;
    return static_cast<Int32>(std::clamp(t * size, 0.0, static_cast<Float>(size - 1)));
}

}  // namespace

const float* FloatPicture::At(Float u, Float v) const {
    const Int32 x = Texel(u, width), y = Texel(v, height);
    return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
}

bool LoadFloatPicture(const Filename& name, bool linear, FloatPicture& picture) {
    picture = FloatPicture();
    if (!name.IsPopulated()) return false;
    BaseBitmap bmp;
    if (bmp.Init(name) != ImageResult::Ok || bmp.GetBw() <= 0 || bmp.GetBh() <= 0) return false;
    const auto& bytes = bmp.RgbBytes();
    picture.width = bmp.GetBw();
    picture.height = bmp.GetBh();
    picture.rgb.resize(3 * static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.rgb.size() && i < bytes.size(); ++i) {
        const Float c = bytes[i] / 255.0;
        picture.rgb[i] = static_cast<float>(linear ? SrgbToLinear(c) : c);
    }
    return true;
}

}  // namespace cinema
