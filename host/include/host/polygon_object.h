// Polygon objects (host type 5100): points in object coordinates and polygons of four point indices; a
// triangle repeats its third index as its fourth. Writable access to the arrays marks the object's data
// changed, so that what was derived from the geometry (a ray collider) is rebuilt.
#pragma once

#include <memory>
#include <vector>

#include "host/object.h"

namespace cinema {

inline constexpr Int32 kPolygonObjectType = 5100;
// Larger point or polygon counts are refused.
inline constexpr Int32 kMaxPolygonObjectElements = Int32(1) << 26;

struct CPolygon {
    Int32 a = 0, b = 0, c = 0, d = 0;

    constexpr CPolygon() = default;
    constexpr CPolygon(Int32 ia, Int32 ib, Int32 ic) : a(ia), b(ib), c(ic), d(ic) {}
    constexpr CPolygon(Int32 ia, Int32 ib, Int32 ic, Int32 id) : a(ia), b(ib), c(ic), d(id) {}
    constexpr bool IsTriangle() const { return c == d; }
    constexpr bool operator==(const CPolygon& o) const = default;
};

class PolygonObject : public BaseObject {
public:
    explicit PolygonObject(Int32 type = kPolygonObjectType, std::unique_ptr<NodeData> data = nullptr);
    ~PolygonObject() override;

    // A polygon object with the counts (points at the origin, polygons (0, 0, 0, 0)); null for a negative
    // count or one above kMaxPolygonObjectElements.
    static PolygonObject* Alloc(Int32 point_count, Int32 polygon_count);

    Int32 GetPointCount() const { return static_cast<Int32>(points_.size()); }
    Int32 GetPolygonCount() const { return static_cast<Int32>(polygons_.size()); }
    const Vector* GetPointR() const { return points_.data(); }
    const CPolygon* GetPolygonR() const { return polygons_.data(); }
    Vector* GetPointW();
    CPolygon* GetPolygonW();
    // New counts, keeping what fits; false (nothing changed) for counts Alloc refuses.
    bool ResizeObject(Int32 point_count, Int32 polygon_count);

protected:
    void CopyHostDataTo(BaseObject& copy) const override;

private:
    std::vector<Vector> points_;
    std::vector<CPolygon> polygons_;
};

}  // namespace cinema
