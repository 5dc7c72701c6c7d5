// Object handles: the points of an object that the editor lets the user drag, and how a handle's movement
// is constrained. The editor's handle interaction asks the object's plugin data which handle lies under
// the mouse (DetectHandle), then hands it every step of a drag (MoveHandle); headless, a test scripts the
// hover, the press and the pointer path.
#pragma once

#include <vector>

#include "host/input_events.h"
#include "host/node_data.h"
#include "host/types.h"

namespace cinema {

class BaseDraw;
class BaseObject;

enum class HANDLECONSTRAINTTYPE : Int32 {
    INVALID = -1,
    LINEAR = 0,
    PLANAR = 1,
    FREE = 2,
    RADIAL = 3,
    SPHERICAL = 4
};

// Qualifier bit of a handle test made when the mouse button went down (absent while the mouse hovers).
inline constexpr Int32 QUALIFIER_MOUSEHIT = 1024;

// One handle, in object coordinates: its position, the direction of its line (LINEAR), the normal of its
// plane (PLANAR, RADIAL), the centre and radius of its circle or sphere (RADIAL, SPHERICAL).
struct HandleInfo {
    Vector position;
    Vector direction;
    Vector center;
    Float radius = 100.0;
    HANDLECONSTRAINTTYPE type = HANDLECONSTRAINTTYPE::LINEAR;

    // Where the handle goes for the mouse position (x, y of the view) with the object's global matrix `mg`:
    // on its line, plane, circle or sphere nearest to the mouse ray, or (FREE) the point under the mouse at
    // the handle's depth. Object coordinates; the position unchanged for INVALID, without a view, or when
    // the ray does not meet the constraint.
    Vector CalculateNewPosition(const BaseDraw* view, const Matrix& mg, const Vector& mouse) const;
};

// The editor's hover test: the object's DetectHandle without QUALIFIER_MOUSEHIT; -1 without plugin data.
Int32 HoverObjectHandle(BaseDraw* view, BaseObject* object, Int32 x, Int32 y, Int32 qualifier);

struct HandleDragResult {
    Int32 handle = -1;  // the handle the press armed; -1: none, no drag
    Int32 steps = 0;    // MoveHandle calls
    bool moved = false;
};
// A press at (x, y) and a drag along `path`: DetectHandle with QUALIFIER_MOUSEHIT; on a handle, an undo
// step recording the object, kMsgInteractionStart, a clone taken at the start, MoveHandle for each held
// step (the pointer state of input_events.h follows the path), then kMsgInteractionEnd. The undo step is
// undone when the pointer never left the press position. The object counts as dragged (base_draw.h
// IsHandleDragObject) meanwhile.
HandleDragResult DragObjectHandle(BaseDraw* view, BaseObject* object, Int32 x, Int32 y, Int32 qualifier,
                                  const std::vector<PointerStep>& path);

}  // namespace cinema
