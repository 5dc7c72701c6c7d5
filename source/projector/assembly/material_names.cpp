#include "projector/assembly/material_names.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace cinema {

namespace {

// NaN counts as 0.
Int32 ColourByte(Float component) {
    const Float scaled = std::round(component * 255.0);
    if (!(scaled > 0.0)) return 0;
    return static_cast<Int32>(std::min(scaled, 255.0));
}

}  // namespace

String ColourMaterialName(std::string_view base_name, const Vector& colour) {
    std::string name(base_name);
    if (colour.x >= 0.999 && colour.y >= 0.999 && colour.z >= 0.999) return String(name);
    static constexpr char kHex[] = "0123456789ABCDEF";
    name += " #";
    for (const Float component : {colour.x, colour.y, colour.z}) {
        const Int32 byte = ColourByte(component);
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return String(name);
}

}  // namespace cinema
