// The capture at the start of every handle drag: what the drag needs, and the pivot the projector turns and
// slides around for the handle kind.
#include <algorithm>

#include "math/calc_input_rules.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr double kUnitsPerMetre = 100.0;
// Width and throw ratio are raised to this floor for a width drag, while a pivot capture creates
// no anchor unless both exceed it.
constexpr Float kLengthFloor = 0.001;
constexpr Float kDefaultBodyDepth = 110.0;

enum DragKind : Int32 {
    kDragHeldPivot = 0,
    kDragBodyCentre = 1,
    kDragAnchor = 2,
    kDragScreenWidth = 3,
    kDragLensShift = 4,
    kDragKind5 = 5,
    kDragAxisMidpoint = 6,
    kDragGaugeFirst = 7,
    kDragGaugeLast = 9,
};

// Runs the child placement restore when the capture ends, whichever way it ends.
class ChildPlacementGuard {
public:
    // The placement is recorded on construction, so the guard must exist before anything moves the
    // object; the destructor then has the old placement on each early return too.
    explicit ChildPlacementGuard(BaseObject* object) : capture_{object, GetObjectGlobalMatrix(object)} {}
    ~ChildPlacementGuard() { ProjectorGenerator::RestoreChildPlacement(capture_); }
    ChildPlacementGuard(const ChildPlacementGuard&) = delete;
    ChildPlacementGuard& operator=(const ChildPlacementGuard&) = delete;

private:
    DragPlacement capture_;
};

}  // namespace

void ProjectorGenerator::CaptureDragState(BaseObject* object, Int32 kind) {
    if (!object) return;
    const ChildPlacementGuard restore(object);
    BaseContainer* bc = object->GetDataInstance();
    if (!bc) return;

    drag_state.ClearTransientFlags();
    lens_shift_drag_active = false;
    // Unlike the shift, kind 5 and gauge branches, this one does not release a held position.
    if (kind == kDragScreenWidth) {
        hold_mode = kind;
        drag_screen_width = std::max(bc->GetFloat(kProjectorScreenWidth), kLengthFloor);
        drag_distance = common_ketra::NominalThrowDistance(
            drag_screen_width, std::max(bc->GetFloat(kProjectorThrowRatio), kLengthFloor), kUnitsPerMetre);
        drag_state.width_drag_started = false;
        return;
    }
    if (kind == kDragLensShift) {
        ReleaseHeldPosition(object);
        hold_mode = kind;
        drag_state.shift_drag_started = false;
        // The shifts at the start of the drag are kept beside the cleared started flag, so later
        // values can be compared with them.
        drag_state.shift_start_h = bc->GetFloat(kProjectorShiftH);
        drag_state.shift_start_v = bc->GetFloat(kProjectorShiftV);
        return;
    }
    if (kind == kDragKind5) {
        ReleaseHeldPosition(object);
        hold_mode = kind;
        return;
    }
    if (kind >= kDragGaugeFirst && kind <= kDragGaugeLast) {
        ReleaseHeldPosition(object);
        hold_mode = kind;
        drag_state.gauge_drag_active = false;
        return;
    }

    // The pivot kinds (0, 1, 2, 6; any other kind keeps its pivot).
    const bool holds = kind == kDragAnchor || kind == kDragAxisMidpoint;
    // The release comes before the anchor and the matrix are worked out, so both are measured from
    // the position it leaves.
    if (holds) ReleaseHeldPosition(object);
    const Float width = bc->GetFloat(kProjectorScreenWidth);
    const Float throw_ratio = bc->GetFloat(kProjectorThrowRatio);
    if (!anchor_valid && width > kLengthFloor && throw_ratio > kLengthFloor) {
        // A missing anchor is placed on the axis at the nominal throw distance: width 200 with
        // ratio 1.5 puts it 300 ahead.
        anchor = AxisPointAhead(object, width * throw_ratio);
        anchor_valid = true;
    }

    const Matrix global = GetObjectGlobalMatrix(object);
    Vector delta;
    switch (kind) {
        case kDragHeldPivot:
            if (held) {
                // The held point is copied before the release and becomes the last position; this
                // path returns without shifting the pivot.
                const Vector kept = held_position;
                ReleaseHeldPosition(object);
                hold_mode = kind;
                StoreAxisHold(object, bc);
                last_position = kept;
                last_position_valid = true;
                return;
            }
            break;
        case kDragBodyCentre: {
            Float depth = kDefaultBodyDepth;
            if (IsCustomProjector(bc)) {
                depth = bc->GetFloat(kCustomBodyDepth);
            } else if (const ResolvedProjector* record = GetCachedModelRecord(bc)) {
                if (record->from_database) depth = record->body_size.z;
            }
            // The new pivot lies half the body depth behind the axis point. With depth 110 and no
            // offset the delta is (0, 0, -55); once the offset is (0, 0, -55) the delta is zero,
            // so a repeated capture does not creep.
            delta = Vector(-axis_offset.x, -axis_offset.y, -depth / 2.0 - axis_offset.z);
            break;
        }
        case kDragAnchor:
            // Without an anchor (no width or throw ratio yet) the pivot stays.
            if (anchor_valid) delta = Invert(global) * anchor;
            break;
        case kDragAxisMidpoint: {
            Vector midpoint, axis_point;
            if (AxisHoldMidpoint(object, bc, midpoint, axis_point)) delta = Invert(global) * midpoint;
            break;
        }
        default:
            break;
    }

    // This must be taken before the offset changes below, because the old matrix and the old
    // offset belong together.
    const Vector hold_point = held ? held_position : global.off - global.TransformDirection(axis_offset);
    const Vector origin = global.off + global.TransformDirection(delta);
    SetObjectGlobalPosition(object, origin);
    // Origin and offset grow by the same delta, so the axis point, origin minus rotated offset,
    // stays where it was in the world while the pivot moves.
    axis_offset += delta;
    hold_mode = kind;
    if (holds) {
        held_position = hold_point;
        held = true;
        if (kind == kDragAxisMidpoint) drag_state.world_drag_moved = false;
    } else {
        held = false;
    }
    StoreAxisHold(object, bc);
    last_position = origin;
    last_position_valid = true;
}

}  // namespace cinema
