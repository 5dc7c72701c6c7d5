// The host's own tags that carry more than a container: UVW coordinates (four corners per polygon) and
// polygon selections (named by the tag's name); and the parameters of the Phong tag, a plain tag.
#pragma once

#include <utility>
#include <vector>

#include "host/link.h"
#include "host/object.h"
#include "host/shared_array.h"

namespace cinema {

// Host tag types.
inline constexpr Int32 kPhongTagType = 5612;
inline constexpr Int32 kUvwTagType = 5671;
inline constexpr Int32 kPolygonSelectionTagType = 5673;
inline constexpr Int32 kTextureTagType = 5616;

// Texture tag parameters.
inline constexpr Int32 kTextureTagMaterial = 1010;      // link to the material
inline constexpr Int32 kTextureTagProjection = 1004;    // int32; 6 maps through the object's UVW tag
inline constexpr Int32 kTextureTagRestriction = 1006;   // string: the polygon selection it is limited to
inline constexpr Int32 kTextureTagCamera = 1017;        // link: the camera a camera-mapping projection uses
inline constexpr Int32 kTextureTagCameraAspect = 1018;  // real: width / height of that camera's picture
inline constexpr Int32 kTextureProjectionUvw = 6;
inline constexpr Int32 kTextureProjectionCamera = 8;  // projects the material from the linked camera

// Phong tag parameters.
inline constexpr Int32 kPhongAngleLimit = 1001;  // bool: smooth only up to the angle
inline constexpr Int32 kPhongAngle = 1002;       // real, radians
inline constexpr Int32 kPhongUseEdges = 1003;    // bool: break smoothing at marked edges

// Larger UVW tags are refused.
inline constexpr Int32 kMaxUvwEntries = Int32(1) << 24;

// The UV coordinates of the four corners of one polygon (a triangle's d is not used).
struct UVWStruct {
    Vector a, b, c, d;

    constexpr bool operator==(const UVWStruct&) const = default;
};

// A clone shares its source's entries until either writes them (host/shared_array.h).
class UVWTag : public BaseTag {
public:
    UVWTag();

    // A tag of `count` entries at (0, 0, 0); null for a negative count or one above kMaxUvwEntries.
    static UVWTag* Alloc(Int32 count);

    Int32 GetDataCount() const { return static_cast<Int32>(entries_.Size()); }
    // Zero corners outside the tag.
    UVWStruct Get(Int32 index) const;
    // Ignored outside the tag (and when shared entries cannot be copied).
    void Set(Int32 index, const UVWStruct& uvw);
    const std::vector<UVWStruct>& Entries() const { return entries_.Read(); }
    // New count, keeping what fits; false (nothing changed) for a count Alloc refuses.
    bool Resize(Int32 count);
    // Whether the tag shares its entries with `other` (a clone until one writes).
    bool SharesEntriesWith(const UVWTag& other) const { return entries_.SharesItemsWith(other.entries_); }

protected:
    void CopyTagStateTo(BaseTag& copy) const override;

private:
    SharedArray<UVWStruct> entries_;
};

// A set of element indices (0 and above), kept as ascending ranges.
class BaseSelect {
public:
    // Select and SelectRange answer false (nothing changed) for negative indices or an empty range.
    bool Select(Int32 index) { return SelectRange(index, index); }
    bool SelectRange(Int32 first, Int32 last);
    bool Deselect(Int32 index);
    void DeselectAll() { ranges_.clear(); }
    bool IsSelected(Int32 index) const;
    // The number of selected indices.
    Int64 GetCount() const;
    // The selected ranges [first, last]: ascending, disjoint and not touching.
    const std::vector<std::pair<Int32, Int32>>& GetRanges() const { return ranges_; }

    bool operator==(const BaseSelect&) const = default;

private:
    std::vector<std::pair<Int32, Int32>> ranges_;
};

// A polygon selection: the tag's name names it.
class SelectionTag : public BaseTag {
public:
    explicit SelectionTag(Int32 type = kPolygonSelectionTagType);

    BaseSelect* GetBaseSelect() { return &selection_; }
    const BaseSelect* GetBaseSelect() const { return &selection_; }

protected:
    void CopyTagStateTo(BaseTag& copy) const override;

private:
    BaseSelect selection_;
};

class BaseMaterial;

// Puts a material on its object (or on a polygon selection of it); the material is held by link.
class TextureTag : public BaseTag {
public:
    TextureTag();

    void SetMaterial(const BaseMaterial* material);
    // The linked material when it lives in `document`; none otherwise.
    BaseMaterial* GetMaterial(const BaseDocument* document) const;
    // The linked material when it lives, in whatever document.
    BaseMaterial* GetMaterial() const;
};

}  // namespace cinema
