/*
 * Builds material names that depend only on their inputs, so that a later search by the same
 * inputs finds the same material.
 */
#include "projector/assembly/material_names.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/scene_file.h"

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
        // A component of 0.5 scales to 127.5, rounds to 128 and is written as "80": high four bits
        // first, then the low four.
        const Int32 byte = ColourByte(component);
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return String(name);
}

String DerivedMaterialName(std::string_view prefix, const BaseObject* object) {
    std::string name = object ? object->GetName().Utf8() : std::string();
    // A prefix that alone reaches the limit leaves no room, and the object's name is dropped.
    const std::size_t room = kMaxSceneTextBytes - std::min(prefix.size(), kMaxSceneTextBytes);
    if (name.size() > room) {
        // UTF-8 continuation bytes are skipped backwards, so a cut inside a two-byte character
        // moves back by one.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) --cut;
        name.resize(cut);
    }
    return String(std::string(prefix) + name);
}

}  // namespace cinema
