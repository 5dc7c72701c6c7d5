/*
 * Turns mesh arrays into free host polygon objects. MeshToPolygonObject scales a library mesh into
 * host arrays, and PolygonObjectFromArrays checks counts and indices before it allocates, then
 * copies points and polygons and adds the UVW tag. A refused mesh or a failed object ends as null,
 * while a UVW tag that cannot be made is only left out.
 */
#include "projector/assembly/polygon_objects.h"

#include "host/tags.h"
#include "projector/record/model_placement.h"

namespace cinema {

namespace {

bool IndexInside(Int32 index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

bool PolygonsInside(const HostMeshArrays& arrays) {
    const std::size_t n = arrays.points.size();
    for (const HostPolygon& v : arrays.polygons) {
        if (!IndexInside(v.a, n) || !IndexInside(v.b, n) || !IndexInside(v.c, n) || !IndexInside(v.d, n))
            return false;
    }
    return true;
}

// The UVW tag of the polygons' corners; none when it cannot be made.
UVWTag* CornerUvwTag(const HostMeshArrays& arrays) {
    UVWTag* tag = UVWTag::Alloc(static_cast<Int32>(arrays.polygons.size()));
    if (!tag) return nullptr;
    // PolygonObjectFromArrays comes here only with one UV per point and checked indices, so the
    // zero vector is just a guard against reading past `uvs`.
    const auto corner = [&arrays](Int32 index) {
        return IndexInside(index, arrays.uvs.size()) ? arrays.uvs[static_cast<std::size_t>(index)] : Vector();
    };
    for (std::size_t i = 0; i < arrays.polygons.size(); ++i) {
        const HostPolygon& v = arrays.polygons[i];
        tag->Set(static_cast<Int32>(i), {corner(v.a), corner(v.b), corner(v.c), corner(v.d)});
    }
    return tag;
}

}  // namespace

PolygonObject* PolygonObjectFromArrays(const HostMeshArrays& arrays) {
    if (arrays.points.empty() || arrays.polygons.empty()) return nullptr;
    constexpr std::size_t kMax = static_cast<std::size_t>(kMaxPolygonObjectElements);
    // The counts are limited before they are cast to Int32 for the allocation.
    if (arrays.points.size() > kMax || arrays.polygons.size() > kMax) return nullptr;
    // Catalogue meshes come from outside: an index that names no point is refused, not followed.
    if (!PolygonsInside(arrays)) return nullptr;
    PolygonObject* op = PolygonObject::Alloc(static_cast<Int32>(arrays.points.size()),
                                             static_cast<Int32>(arrays.polygons.size()));
    if (!op) return nullptr;
    Vector* points = op->GetPointW();
    CPolygon* polygons = op->GetPolygonW();
    // Nothing else owns the object yet, so it is deleted here when the host gives no write access
    // to its arrays.
    if (!points || !polygons) {
        delete op;
        return nullptr;
    }
    // Points keep their order, because the polygon indices refer to it.
    for (std::size_t i = 0; i < arrays.points.size(); ++i) points[i] = arrays.points[i];
    for (std::size_t i = 0; i < arrays.polygons.size(); ++i) {
        const HostPolygon& v = arrays.polygons[i];
        polygons[i] = CPolygon(v.a, v.b, v.c, v.d);
    }
    if (arrays.uvs.size() == arrays.points.size()) {
        if (UVWTag* tag = CornerUvwTag(arrays)) op->InsertTagLast(tag);
    }
    op->Message(kMsgUpdate);
    return op;
}

PolygonObject* MeshToPolygonObject(const common_ketra::ModelGeometry& mesh, double scale) {
    HostMeshArrays arrays;
    MeshPart::ToHostArrays(mesh, arrays, scale);
    return PolygonObjectFromArrays(arrays);
}

}  // namespace cinema
