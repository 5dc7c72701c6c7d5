// An RGB colour of three doubles, nominally 0..1, as the generated images use it.
#pragma once

namespace common_ketra {

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    bool operator==(const Rgb& o) const = default;
};

// out + k (c - out), channel by channel.
inline Rgb BlendRgb(const Rgb& out, const Rgb& c, double k) {
    return {out.r + k * (c.r - out.r), out.g + k * (c.g - out.g), out.b + k * (c.b - out.b)};
}

}  // namespace common_ketra
