#include "host/polygon_object.h"

#include <memory>

namespace cinema {

namespace {

bool AcceptedCount(Int32 n) {
    return n >= 0 && n <= kMaxPolygonObjectElements;
}

}  // namespace

PolygonObject::PolygonObject(Int32 type, std::unique_ptr<NodeData> data)
    : BaseObject(type, std::move(data)) {}

PolygonObject::~PolygonObject() = default;

PolygonObject* PolygonObject::Alloc(Int32 point_count, Int32 polygon_count) {
    if (!AcceptedCount(point_count) || !AcceptedCount(polygon_count)) return nullptr;
    std::unique_ptr<BaseObject> node(BaseObject::Alloc(kPolygonObjectType));
    auto* object = dynamic_cast<PolygonObject*>(node.get());
    if (!object) return nullptr;
    node.release();
    object->points_.resize(static_cast<std::size_t>(point_count));
    object->polygons_.resize(static_cast<std::size_t>(polygon_count));
    return object;
}

Vector* PolygonObject::GetPointW() {
    SetDirty(DirtyFlags::Data);
    return points_.data();
}

CPolygon* PolygonObject::GetPolygonW() {
    SetDirty(DirtyFlags::Data);
    return polygons_.data();
}

bool PolygonObject::ResizeObject(Int32 point_count, Int32 polygon_count) {
    if (!AcceptedCount(point_count) || !AcceptedCount(polygon_count)) return false;
    points_.resize(static_cast<std::size_t>(point_count));
    polygons_.resize(static_cast<std::size_t>(polygon_count));
    SetDirty(DirtyFlags::Data);
    return true;
}

void PolygonObject::CopyHostDataTo(BaseObject& copy) const {
    if (auto* target = dynamic_cast<PolygonObject*>(&copy)) {
        target->points_ = points_;
        target->polygons_ = polygons_;
    }
}

}  // namespace cinema
