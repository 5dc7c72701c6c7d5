/*
 * Moves card settings between a host container and ck::TestCardParams. Plain fields go through the
 * table ck::TestCardFields, which pairs an identifier with a member pointer, and the member's type
 * picks the container call. The three text blocks and three overlays are handled in loops with
 * identifiers from BlockId. Reading and writing must agree on identifier and type, or the defaults
 * of a new shader would not read back.
 */
#include "shader/test_card_container.h"

#include <type_traits>

namespace cinema {

namespace ck = common_ketra;

namespace {

Vector ToVector(const ck::Rgb& c) {
    return Vector(c.r, c.g, c.b);
}
ck::Rgb ToRgb(const Vector& v) {
    return {v.x, v.y, v.z};
}

// Entry 0 uses the base identifier itself and entry 2 uses base + 2 * kBlockStride; text blocks
// and overlays share this stride.
Int32 BlockId(Int32 base, int i) {
    return base + ck::card_id::kBlockStride * i;
}

}  // namespace

ck::TestCardParams ReadTestCardContainer(const BaseContainer& bc) {
    ck::TestCardParams p;
    for (const ck::TestCardField& f : ck::TestCardFields()) {
        // The generic lambda is compiled once per member type in the variant, so a new type
        // without its own branch lands in the string branch.
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(p.*member)>;
                // A reference into the new record: it still holds the record's default, which is
                // passed on as the fallback for a missing identifier.
                T& value = p.*member;
                if constexpr (std::is_same_v<T, Int32>)
                    value = bc.GetInt32(f.id, value);
                else if constexpr (std::is_same_v<T, double>)
                    value = bc.GetFloat(f.id, value);
                else if constexpr (std::is_same_v<T, bool>)
                    value = bc.GetBool(f.id, value);
                else if constexpr (std::is_same_v<T, ck::Rgb>)
                    value = ToRgb(bc.GetVector(f.id, ToVector(value)));
                else
                    value = bc.GetString(f.id, String()).GetUtf8();
            },
            f.member);
    }
    namespace id = ck::card_id;
    for (int i = 0; i < 3; ++i) {
        ck::TestCardTextBlock& b = p.textBlocks[i];
        b.enabled = bc.GetBool(BlockId(id::kBlockEnabled, i), b.enabled);
        b.text = bc.GetString(BlockId(id::kBlockText, i), String()).GetUtf8();
        b.x = bc.GetFloat(BlockId(id::kBlockX, i), b.x);
        b.y = bc.GetFloat(BlockId(id::kBlockY, i), b.y);
        b.size = bc.GetFloat(BlockId(id::kBlockSize, i), b.size);
        b.opacity = bc.GetFloat(BlockId(id::kBlockOpacity, i), b.opacity);
    }
    for (int i = 0; i < 3; ++i) {
        ck::TestCardOverlay& o = p.overlays[i];
        // These fallbacks are literals, not the record's values. A changed overlay default
        // therefore reaches new shaders through WriteTestCardDefaults, but not containers that
        // lack the identifier. The file name is not read here; TestCardOverlayFile fetches it.
        o.enabled = bc.GetBool(BlockId(id::kOverlayEnabled, i), true);
        o.x = bc.GetFloat(BlockId(id::kOverlayX, i), 0.0);
        o.y = bc.GetFloat(BlockId(id::kOverlayY, i), 0.0);
        o.size = bc.GetFloat(BlockId(id::kOverlaySize, i), 0.12);
        o.opacity = bc.GetFloat(BlockId(id::kOverlayOpacity, i), 1.0);
    }
    return p;
}

// Without a container `params` keeps its previous values.
bool ReadTestCardParams(const BaseContainer* container, ck::TestCardParams& params) {
    if (!container) return false;
    params = ReadTestCardContainer(*container);
    return true;
}

bool ReadTestCardParams(const BaseList2D* node, ck::TestCardParams& params) {
    return node && ReadTestCardParams(node->GetDataInstance(), params);
}

void WriteTestCardDefaults(BaseContainer& bc) {
    const ck::TestCardParams p;
    for (const ck::TestCardField& f : ck::TestCardFields()) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(p.*member)>;
                const T& value = p.*member;
                if constexpr (std::is_same_v<T, Int32>)
                    bc.SetInt32(f.id, value);
                else if constexpr (std::is_same_v<T, double>)
                    bc.SetFloat(f.id, value);
                else if constexpr (std::is_same_v<T, bool>)
                    bc.SetBool(f.id, value);
                else if constexpr (std::is_same_v<T, ck::Rgb>)
                    bc.SetVector(f.id, ToVector(value));
                else
                    bc.SetString(f.id, String(value));
            },
            f.member);
    }
    namespace id = ck::card_id;
    for (int i = 0; i < 3; ++i) {
        const ck::TestCardTextBlock& b = p.textBlocks[i];
        bc.SetBool(BlockId(id::kBlockEnabled, i), b.enabled);
        bc.SetString(BlockId(id::kBlockText, i), String(b.text));
        bc.SetFloat(BlockId(id::kBlockX, i), b.x);
        bc.SetFloat(BlockId(id::kBlockY, i), b.y);
        bc.SetFloat(BlockId(id::kBlockSize, i), b.size);
        bc.SetFloat(BlockId(id::kBlockOpacity, i), b.opacity);
    }
    for (int i = 0; i < 3; ++i) {
        const ck::TestCardOverlay& o = p.overlays[i];
        bc.SetBool(BlockId(id::kOverlayEnabled, i), o.enabled);
        // The record has no file name to copy, so an empty one is stored.
        bc.SetFilename(BlockId(id::kOverlayFile, i), Filename());
        bc.SetFloat(BlockId(id::kOverlayX, i), o.x);
        bc.SetFloat(BlockId(id::kOverlayY, i), o.y);
        bc.SetFloat(BlockId(id::kOverlaySize, i), o.size);
        bc.SetFloat(BlockId(id::kOverlayOpacity, i), o.opacity);
    }
}

Filename TestCardOverlayFile(const BaseContainer& container, int overlay) {
    return container.GetFilename(BlockId(ck::card_id::kOverlayFile, overlay));
}

}  // namespace cinema
