#include "host/polygon_object.h"

#include <new>

namespace cinema {

namespace {

bool CountAllowed(Int32 count) {
    return count >= 0 && count <= kMaxPolygonObjectElements;
}

}  // namespace

PolygonObject::PolygonObject() : BaseObject(kPolygonObjectType) {}

PolygonObject* PolygonObject::Alloc(Int32 point_count, Int32 polygon_count) {
    if (!CountAllowed(point_count) || !CountAllowed(polygon_count)) return nullptr;
    auto* op = new (std::nothrow) PolygonObject();
    if (!op) return nullptr;
    op->points_.resize(static_cast<std::size_t>(point_count));
    op->polygons_.resize(static_cast<std::size_t>(polygon_count));
    return op;
}

bool PolygonObject::ResizeObject(Int32 point_count, Int32 polygon_count) {
    if (!CountAllowed(point_count) || !CountAllowed(polygon_count)) return false;
    points_.resize(static_cast<std::size_t>(point_count));
    polygons_.resize(static_cast<std::size_t>(polygon_count));
    return true;
}

void PolygonObject::CopyNodeStateTo(BaseObject& copy) const {
    if (auto* target = dynamic_cast<PolygonObject*>(&copy)) {
        target->points_ = points_;
        target->polygons_ = polygons_;
    }
}

}  // namespace cinema
