/*
 * Turns pointer positions into handle positions and plays a whole handle drag on an object.
 * CalculateNewPosition casts a world ray through the mouse point, meets it with the handle's line,
 * plane or sphere, and returns the result in object space. DragObjectHandle runs detection, undo,
 * messages and the moves in a fixed order, and HoverObjectHandle only detects.
 */
#include "host/handles.h"

#include <cmath>
#include <memory>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/events.h"
#include "host/node_data.h"
#include "host/object.h"

namespace cinema {

namespace {

// Shared limit for a ray parallel to a plane, for two parallel lines and for a squared offset too
// short to give a direction.
constexpr Float kParallelEpsilon = 1e-12;

struct MouseRayLine {
    Vector origin;
    Vector direction;  // unit
};

// The world ray under the view position (from depth 1 towards depth 2).
MouseRayLine MouseRay(const BaseDraw& view, Float x, Float y) {
    const Vector a = view.SW(Vector(x, y, 1.0));
    const Vector b = view.SW(Vector(x, y, 2.0));
    return {a, (b - a).GetNormalized()};
}

// The ray's point in the plane through `point` with the normal; false when the ray runs along the plane.
bool RayPlane(const MouseRayLine& ray, const Vector& point, const Vector& normal, Vector& hit) {
    const Float d = Dot(normal, ray.direction);
    if (std::abs(d) < kParallelEpsilon) return false;
    hit = ray.origin + ray.direction * (Dot(normal, point - ray.origin) / d);
    return true;
}

// The point of the line through `point` along the unit direction nearest to the ray; false when parallel.
bool LineNearestRay(const MouseRayLine& ray, const Vector& point, const Vector& direction, Vector& nearest) {
    // Closest point of two lines whose directions are both unit length, so the denominator is the
    // squared sine of the angle between them. With the ray from the origin along z, the point (5,
    // 0, 10) and the direction x, b is 0 and t is -5, which gives (0, 0, 10).
    const Vector w0 = point - ray.origin;
    const Float b = Dot(direction, ray.direction);
    const Float denominator = 1.0 - b * b;
    if (std::abs(denominator) < kParallelEpsilon) return false;
    const Float t = (b * Dot(ray.direction, w0) - Dot(direction, w0)) / denominator;
    nearest = point + direction * t;
    return true;
}

ObjectData* ObjectPluginData(BaseObject* object) {
    return object ? dynamic_cast<ObjectData*>(object->GetNodeData()) : nullptr;
}

}  // namespace

// The mouse is in view coordinates, while position, center, direction and radius are in object
// space. Where the geometry gives no answer, the old position comes back unchanged, so the handle
// stays put.
Vector HandleInfo::CalculateNewPosition(const BaseDraw* view, const Matrix& mg, const Vector& mouse) const {
    if (!view || type == HANDLECONSTRAINTTYPE::INVALID) return position;
    const Matrix to_object = Invert(mg);
    const Vector world = mg * position;
    const MouseRayLine ray = MouseRay(*view, mouse.x, mouse.y);
    Vector hit;
    switch (type) {
        case HANDLECONSTRAINTTYPE::FREE:
            // Reusing the handle's own view depth moves it across the view without bringing it
            // nearer or further.
            return to_object * view->SW(Vector(mouse.x, mouse.y, view->WS(world).z));
        case HANDLECONSTRAINTTYPE::LINEAR: {
            const Vector axis = mg.TransformDirection(direction).GetNormalized();
            // A zero axis needs its own test, because it makes b = 0 and so passes for a line that
            // is not parallel.
            if (axis.GetSquaredLength() == 0.0 || !LineNearestRay(ray, world, axis, hit)) return position;
            return to_object * hit;
        }
        case HANDLECONSTRAINTTYPE::PLANAR: {
            const Vector normal = mg.TransformDirection(direction).GetNormalized();
            if (!RayPlane(ray, world, normal, hit)) return position;
            return to_object * hit;
        }
        case HANDLECONSTRAINTTYPE::RADIAL: {
            const Vector normal = mg.TransformDirection(direction).GetNormalized();
            if (!RayPlane(ray, mg * center, normal, hit)) return position;
            // The offset is taken in object space, so the radius is not scaled by mg. With center
            // at zero and radius 10, an offset of (3, 4, 0) gives (6, 8, 0).
            const Vector out = to_object * hit - center;
            if (out.GetSquaredLength() < kParallelEpsilon) return position;
            return center + out.GetNormalized() * radius;
        }
        case HANDLECONSTRAINTTYPE::SPHERICAL: {
            // The depth is that of the centre, not of the handle, so the direction does not depend
            // on where the handle is now.
            const Vector free = to_object * view->SW(Vector(mouse.x, mouse.y, view->WS(mg * center).z));
            const Vector out = free - center;
            if (out.GetSquaredLength() < kParallelEpsilon) return position;
            return center + out.GetNormalized() * radius;
        }
        case HANDLECONSTRAINTTYPE::INVALID:
            break;
    }
    return position;
}

Int32 HoverObjectHandle(BaseDraw* view, BaseObject* object, Int32 x, Int32 y, Int32 qualifier) {
    ObjectData* data = ObjectPluginData(object);
    // The hit bit is cleared here and set in DragObjectHandle, which lets DetectHandle tell
    // hovering from a press.
    return data ? data->DetectHandle(object, view, x, y, qualifier & ~QUALIFIER_MOUSEHIT) : -1;
}

HandleDragResult DragObjectHandle(BaseDraw* view, BaseObject* object, Int32 x, Int32 y, Int32 qualifier,
                                  const std::vector<PointerStep>& path) {
    HandleDragResult result;
    ObjectData* data = ObjectPluginData(object);
    if (!data) return result;
    SetPointerPosition(x, y, true);
    result.handle = data->DetectHandle(object, view, x, y, qualifier | QUALIFIER_MOUSEHIT);
    if (result.handle < 0) {
        SetPointerPosition(x, y, false);
        return result;
    }
    BaseDocument* document = object->GetDocument();
    if (document) {
        document->StartUndo();
        // The undo step is recorded before the start message and the moves, so it holds the object
        // as it was before the press.
        document->AddUndo(UNDOTYPE::CHANGE, object);
    }
    object->Message(kMsgInteractionStart);
    // One clone, taken before the first move, goes to each MoveHandle call as the state at the
    // start of the drag. It is freed on return.
    std::unique_ptr<BaseObject> clone(object->GetClone());
    SetHandleDragObject(object);
    Int32 last_x = x, last_y = y;
    for (const PointerStep& step : path) {
        // A released button ends the drag and later steps are ignored. An unreadable step is
        // skipped without moving the pointer or being counted.
        if (!step.held) break;
        if (step.unreadable) continue;
        last_x = step.x;
        last_y = step.y;
        SetPointerPosition(step.x, step.y, true);
        data->MoveHandle(object, clone.get(), Vector(step.x, step.y, 0.0), result.handle, qualifier, view);
        ++result.steps;
        // Once set, this stays set, so a path that leaves the press point and comes back still
        // counts as a move.
        result.moved = result.moved || step.x != x || step.y != y;
    }
    SetHandleDragObject(nullptr);
    SetPointerPosition(last_x, last_y, false);
    object->Message(kMsgInteractionEnd);
    if (document) {
        document->EndUndo();
        // A press without movement is taken back, even if MoveHandle ran. The undo step has to be
        // closed first.
        if (!result.moved) document->DoUndo();
    }
    EventAdd();
    return result;
}

}  // namespace cinema
