// Polygon objects (points and four-index polygons, a triangle repeating its last corner) and the cube
// primitive, a generator the host builds itself: its cache is a six-face box of its size.
#pragma once

#include <vector>

#include "host/object.h"
#include "host/shared_array.h"

namespace cinema {

// Host object types.
inline constexpr Int32 kPolygonObjectType = 5100;
inline constexpr Int32 kCubeObjectType = 5159;
// Cube parameter: the size (x, y, z), centred on the origin; (200, 200, 200) for a new cube.
inline constexpr Int32 kCubeSize = 1100;

// Larger point or polygon counts are refused.
inline constexpr Int32 kMaxPolygonObjectElements = Int32(1) << 24;

// Four point indices; a triangle has c == d.
struct CPolygon {
    Int32 a = 0;
    Int32 b = 0;
    Int32 c = 0;
    Int32 d = 0;

    constexpr CPolygon() = default;
    constexpr CPolygon(Int32 aa, Int32 bb, Int32 cc) : a(aa), b(bb), c(cc), d(cc) {}
    constexpr CPolygon(Int32 aa, Int32 bb, Int32 cc, Int32 dd) : a(aa), b(bb), c(cc), d(dd) {}
    constexpr bool IsTriangle() const { return c == d; }
    constexpr bool operator==(const CPolygon&) const = default;
};

// A clone shares its source's point and polygon arrays until either writes them (host/shared_array.h).
class PolygonObject : public BaseObject {
public:
    PolygonObject();

    // A polygon object with that many points at the origin and polygons (0, 0, 0, 0); null for a negative
    // count, a count above kMaxPolygonObjectElements or a refused allocation
    // (FailNextPolygonObjectAllocations).
    static PolygonObject* Alloc(Int32 point_count, Int32 polygon_count);

    Int32 GetPointCount() const { return static_cast<Int32>(points_.Size()); }
    Int32 GetPolygonCount() const { return static_cast<Int32>(polygons_.Size()); }
    // The arrays; the writable ones are null while the array is empty (or when shared arrays cannot be
    // copied). A writable array is the object's own: writing it changes no clone. The writable pointers stay
    // the object's own until its next update message (kMsgUpdate): a clone made before then copies the
    // arrays instead of sharing them; after it, take them again to write.
    const Vector* GetPointR() const { return points_.Size() ? points_.Read().data() : nullptr; }
    Vector* GetPointW();
    const CPolygon* GetPolygonR() const { return polygons_.Size() ? polygons_.Read().data() : nullptr; }
    CPolygon* GetPolygonW();
    const std::vector<Vector>& Points() const { return points_.Read(); }
    const std::vector<CPolygon>& Polygons() const { return polygons_.Read(); }
    // New counts, keeping what fits; false (nothing changed) for a count Alloc refuses.
    bool ResizeObject(Int32 point_count, Int32 polygon_count);
    // Whether the object shares its point array, or its polygon array, with `other` (as a clone does until
    // one of them writes it).
    bool SharesPointsWith(const PolygonObject& other) const { return points_.SharesItemsWith(other.points_); }
    bool SharesPolygonsWith(const PolygonObject& other) const {
        return polygons_.SharesItemsWith(other.polygons_);
    }

protected:
    void CopyNodeStateTo(BaseObject& copy) const override;

private:
    // Writable pointers were handed out, at update count `written_update_`.
    void NoteWritablePointers();
    bool WritablePointersLive() const;

    SharedArray<Vector> points_;
    SharedArray<CPolygon> polygons_;
    bool written_ = false;
    UInt32 written_update_ = 0;
};

// Failure injection: the next `count` calls of PolygonObject::Alloc answer null.
void FailNextPolygonObjectAllocations(int count);

// The six-face box of a cube of that size centred on the origin (8 points, 6 quads facing outwards); null
// when the allocation is refused.
PolygonObject* BuildCubeCache(const Vector& size);

}  // namespace cinema
