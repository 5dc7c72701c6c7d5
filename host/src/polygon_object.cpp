#include "host/polygon_object.h"

#include <atomic>
#include <new>

namespace cinema {

namespace {

std::atomic<int> g_failing_allocations{0};

bool CountAllowed(Int32 count) {
    return count >= 0 && count <= kMaxPolygonObjectElements;
}

}  // namespace

PolygonObject::PolygonObject() : BaseObject(kPolygonObjectType) {}

PolygonObject* PolygonObject::Alloc(Int32 point_count, Int32 polygon_count) {
    if (!CountAllowed(point_count) || !CountAllowed(polygon_count)) return nullptr;
    for (int left = g_failing_allocations.load(); left > 0;) {
        if (g_failing_allocations.compare_exchange_weak(left, left - 1)) return nullptr;
    }
    auto* op = new (std::nothrow) PolygonObject();
    if (!op) return nullptr;
    if (!op->points_.Resize(static_cast<std::size_t>(point_count)) ||
        !op->polygons_.Resize(static_cast<std::size_t>(polygon_count))) {
        delete op;
        return nullptr;
    }
    return op;
}

Vector* PolygonObject::GetPointW() {
    std::vector<Vector>* points = points_.Size() ? points_.Write() : nullptr;
    if (!points) return nullptr;
    NoteWritablePointers();
    return points->data();
}

CPolygon* PolygonObject::GetPolygonW() {
    std::vector<CPolygon>* polygons = polygons_.Size() ? polygons_.Write() : nullptr;
    if (!polygons) return nullptr;
    NoteWritablePointers();
    return polygons->data();
}

bool PolygonObject::ResizeObject(Int32 point_count, Int32 polygon_count) {
    if (!CountAllowed(point_count) || !CountAllowed(polygon_count)) return false;
    const auto points_wanted = static_cast<std::size_t>(point_count);
    const auto polygons_wanted = static_cast<std::size_t>(polygon_count);
    std::vector<Vector>* points = points_.Write();
    std::vector<CPolygon>* polygons = polygons_.Write();
    if (!points || !polygons) return false;
    // Room for both first, so that a refusal changes neither.
    try {
        points->reserve(points_wanted);
        polygons->reserve(polygons_wanted);
    } catch (const std::bad_alloc&) {
        return false;
    }
    points->resize(points_wanted);
    polygons->resize(polygons_wanted);
    return true;
}

void PolygonObject::NoteWritablePointers() {
    written_ = true;
    written_update_ = GetUpdateCount();
}

bool PolygonObject::WritablePointersLive() const {
    return written_ && GetUpdateCount() == written_update_;
}

void PolygonObject::CopyNodeStateTo(BaseObject& copy) const {
    auto* target = dynamic_cast<PolygonObject*>(&copy);
    if (!target) return;
    // Pointers handed out since the last update message may still be written through: the copy takes
    // arrays of its own. Otherwise it shares them until one side writes.
    if (WritablePointersLive()) {
        target->points_ = points_.Unshared();
        target->polygons_ = polygons_.Unshared();
    } else {
        target->points_ = points_;
        target->polygons_ = polygons_;
    }
}

void FailNextPolygonObjectAllocations(int count) {
    g_failing_allocations = count > 0 ? count : 0;
}

PolygonObject* BuildCubeCache(const Vector& size) {
    PolygonObject* op = PolygonObject::Alloc(8, 6);
    if (!op) return nullptr;
    const Vector h = size * 0.5;
    // Corner i has x = +h.x when bit 0 is set, y when bit 1, z when bit 2.
    Vector* p = op->GetPointW();
    for (Int32 i = 0; i < 8; ++i) {
        p[i] = Vector(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    }
    // Each face's normal Cross(b - a, c - a) points outwards, as for the library meshes the plugin converts.
    const CPolygon faces[6] = {
        {0, 2, 3, 1},  // -z
        {5, 7, 6, 4},  // +z
        {4, 6, 2, 0},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
    };
    CPolygon* v = op->GetPolygonW();
    for (Int32 i = 0; i < 6; ++i) v[i] = faces[i];
    op->SetName(String("Cube"));
    op->Message(kMsgUpdate);
    return op;
}

}  // namespace cinema
