// The steps of a projector handle drag: the world drags of the projector (a copy left under Ctrl, the
// target carried under Shift, or along one picked axis), of its target and of its axis centre, the steps
// that go through SetHandle, and the gauge drags. Every step works from the start values and the total
// mouse movement.
#include <algorithm>
#include <cmath>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/events.h"
#include "math/rotation_orders.h"
#include "preferences.h"
#include "projector/object/aim.h"
#include "projector/object/lookups.h"
#include "projector/object/projector_generator.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Compared with squared lengths, so for a movement it stands for a distance of 1e-6.
constexpr Float kNoMove = 1e-12;

// The triple product of the three axes, which is zero when they lie in one plane and the matrix
// cannot be inverted.
Float Determinant(const Matrix& m) {
    return Dot(m.v1, Cross(m.v2, m.v3));
}

// The inverse of the parent's global matrix (the identity without a parent); false when it has none.
bool ParentInverse(const BaseObject* op, Matrix& inverse) {
    inverse = Matrix();
    if (!op->GetUp()) return true;
    const Matrix parent = op->GetUpMg();
    // A parent scaled evenly by 1e-6 sits right at this limit and is refused. The negated test
    // also refuses a determinant that is not a number.
    if (!(std::abs(Determinant(parent)) > 1e-18)) return false;
    inverse = Invert(parent);
    return true;
}

Vector ScreenCentre(const BaseDraw* view) {
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetFrame(&l, &t, &r, &b);
    return Vector((l + r) / 2.0, (t + b) / 2.0, 0.0);
}

Float FrameWidth(const BaseDraw* view) {
    Int32 l = 0, t = 0, r = 0, b = 0;
    view->GetFrame(&l, &t, &r, &b);
    return r - l;
}

}  // namespace

// Projects the origin and a short step along each of six axes to the screen, then picks the axis
// whose line passes closest to the mouse. `axis` is written only when one is found.
bool PickDragAxis(const BaseObject* object, const BaseDraw* view, Float x, Float y, Vector& axis) {
    if (!object || !view) return false;
    const Matrix global = GetObjectGlobalMatrix(object);
    const Vector origin = global.off;
    const Vector s0 = view->WS(origin);
    if (!(s0.z > 0.0)) return false;
    // Grows with the depth, so the step keeps about the same size on screen: a depth of 1000 gives
    // a step of 50.
    const Float step = std::max(0.05 * s0.z, 0.001);
    const Vector candidates[6] = {global.v1.GetNormalized(), global.v2.GetNormalized(),
                                  global.v3.GetNormalized(), Vector(1.0, 0.0, 0.0),
                                  Vector(0.0, 1.0, 0.0),     Vector(0.0, 0.0, 1.0)};
    // The starting best is also the tolerance: the mouse has to be within 9 screen units of an
    // axis line.
    Float best = 9.0;
    bool picked = false;
    for (const Vector& candidate : candidates) {
        const Vector s1 = view->WS(origin + candidate * step);
        const Float ex = s1.x - s0.x, ey = s1.y - s0.y;
        const Float length = std::hypot(ex, ey);
        // An axis that points at the viewer shrinks to a point on screen and has no direction to
        // compare with.
        if (length < 1e-6) continue;
        const Float ux = ex / length, uy = ey / length;
        const Float mx = x - s0.x, my = y - s0.y;
        const Float along = mx * ux + my * uy;
        const Float across = std::abs(mx * uy - my * ux);
        // For an axis running right, a mouse 50 to the right and 4 below gives along 50 and across
        // 4 and is accepted; 10 to the right is too near the origin. Negative values fail too, so
        // only the positive side of an axis can be picked. A tie passes, so a world axis wins over
        // an object axis on the same line.
        if (along < 22.0 || along > 150.0 || across > best) continue;
        best = across;
        axis = candidate;
        picked = true;
    }
    return picked;
}

// Has to be called before the step moves the object, so that the copy keeps the old place. The
// flag is cleared first, which limits a drag to one attempt even when cloning fails.
void ProjectorGenerator::LeaveCopyBehind(BaseObject* op) {
    drag_state.copy_on_drag = false;
    if (!op) return;
    BaseObject* clone = op->GetClone();
    if (!clone) return;
    BaseDocument* document = op->GetDocument();
    if (!document) {
        // Without a document nobody takes over the clone, so it is freed here.
        BaseObject::Free(clone);
        return;
    }
    // Deselects the copy, so that the selection stays with the object being dragged.
    clone->DelBit(BIT_ACTIVE);
    document->InsertObject(clone, op->GetUp(), op);
    document->AddUndo(UNDOTYPE::NEWOBJ, clone);
}

// World drags finish inside the first block. The switch serves the handles that go through
// SetHandle, and only the three gauge ids pass on to the code at the end.
bool ProjectorGenerator::MoveHandle(BaseObject* op, BaseObject* start_clone, const Vector& mouse, Int32 id,
                                    Int32 qualifier, BaseDraw* view) {
    if (!op || !view) return true;
    BaseContainer* bc = op->GetDataInstance();
    // The target and the axis centre count as world drags only while `held` is set; otherwise they
    // reach the default case of the switch.
    const bool world = id == kHandleProjector || ((id == kHandleTarget || id == kHandleAxisCentre) && held);
    if (world) {
        if (!bc) return true;
        hold_mode = id;
        drag_state.shift_drag_started = false;
        HandleDragState& s = drag_state;
        // Taken once per drag. Later steps add the total movement to these values, so rounding
        // does not build up from step to step.
        if (!s.world_drag_started) {
            s.world_drag_started = true;
            s.world_drag_moved = false;
            s.start_origin = GetObjectGlobalMatrix(op).off;
            s.start_anchor = anchor;
            s.drag_point = id == kHandleTarget ? s.start_anchor : s.start_origin;
            s.camera_plane = false;
            const BaseObject* camera = FindProjectorCamera(op->GetCache());
            // Looking through the projector's own camera, the target is dragged on a plane fixed
            // at the start. The plane's scale depends on the distance to the target, so that
            // distance must not be near zero.
            if (id == kHandleTarget && held && anchor_valid && IsOwnCameraView(op, view) &&
                (anchor - held_position).GetLength() > 0.001) {
                const Matrix cm = camera->GetMg();
                Vector right = cm.v1, up = cm.v2;
                // When the camera's axes have collapsed, they are rebuilt from the viewing
                // direction; for a view straight up or down the cross product vanishes and the
                // world X axis serves as right.
                if (right.GetSquaredLength() < 1e-9 || up.GetSquaredLength() < 1e-9) {
                    const Vector forward = (anchor - held_position).GetNormalized();
                    right = Cross(Vector(0.0, 1.0, 0.0), forward);
                    if (right.GetSquaredLength() < 1e-9) right = Vector(1.0, 0.0, 0.0);
                    up = Cross(forward, right.GetNormalized());
                }
                Float focal = 0.0, aperture = 0.0;
                ProjectorCameraLens(camera, focal, aperture);
                // World units per screen unit at the target: distance * aperture / focal is the
                // visible width there. A distance of 1000 with equal aperture and focal length in
                // a frame 1000 wide gives 1.
                const Float k =
                    (anchor - held_position).GetLength() * aperture / focal / std::max(FrameWidth(view), 1.0);
                s.plane_origin = anchor;
                s.plane_right = right.GetNormalized() * k;
                s.plane_up = up.GetNormalized() * k;
                s.camera_plane = true;
            }
        }
        Vector w;
        if (s.camera_plane) {
            const Vector d = mouse - ScreenCentre(view);
            // Screen y grows downwards, hence the minus sign for the up axis.
            w = s.plane_origin + s.plane_right * d.x - s.plane_up * d.y;
        } else {
            // Uses the depth of the start point, so the drag runs parallel to the screen.
            w = view->SW(Vector(mouse.x, mouse.y, view->WS(s.drag_point).z));
        }
        // The first step only sets the reference, so its delta is zero and grabbing a handle off
        // its centre does not make it jump.
        if (!s.world_drag_moved) {
            s.world_drag_moved = true;
            s.start_world_point = w;
            s.start_mouse = Vector(mouse.x, mouse.y, 0.0);
            if (s.axis_lock) {
                const Vector s0 = view->WS(s.start_origin);
                const Float step = std::max(0.05 * s0.z, 0.001);
                // Measures how far one world unit along the locked axis moves on screen, taken at
                // the start origin and kept for the whole drag.
                const Vector s1 = view->WS(s.start_origin + s.lock_axis * step);
                s.screen_axis_x = (s1.x - s0.x) / step;
                s.screen_axis_y = (s1.y - s0.y) / step;
            }
        }
        Vector delta = w - s.start_world_point;
        if (s.axis_lock && id != kHandleTarget) {
            const Float a2 = s.screen_axis_x * s.screen_axis_x + s.screen_axis_y * s.screen_axis_y;
            // Projects the mouse movement onto the axis as seen on screen. With a screen axis of
            // (2, 0) and a movement of (10, 3) this is 20 / 4 = 5 world units. An axis seen end on
            // gives no movement instead of a division by almost zero.
            delta = a2 > kNoMove ? s.lock_axis * (((mouse.x - s.start_mouse.x) * s.screen_axis_x +
                                                   (mouse.y - s.start_mouse.y) * s.screen_axis_y) /
                                                  a2)
                                 : Vector();
        }
        Matrix parent_inverse;
        if (!ParentInverse(op, parent_inverse)) return true;

        if (id == kHandleAxisCentre) {
            if (s.copy_on_drag && delta.GetSquaredLength() > kNoMove) LeaveCopyBehind(op);
            const Vector target = s.start_origin + delta;
            // The part of the movement not yet applied, which is why it is read before SetRelPos.
            // The held position and the anchor are shifted by this increment, while the object is
            // set from the start origin.
            const Vector m = target - GetObjectGlobalMatrix(op).off;
            held_position += m;
            anchor += m;
            op->SetRelPos(parent_inverse * target);
            last_position = target;
            last_position_valid = true;
            op->SetDirty(DirtyFlags::Data);
            if (start_clone) EventAdd();
        } else if (id == kHandleProjector) {
            // Read again on every step, so Shift can be pressed or released during the drag.
            s.carry_target = (qualifier & QUALIFIER_SHIFT) != 0;
            if (s.copy_on_drag && delta.GetSquaredLength() > kNoMove) LeaveCopyBehind(op);
            const Vector target = s.start_origin + delta;
            if (s.carry_target && anchor_valid) {
                // Also an increment against the present position, so it has to be added before the
                // object is moved below.
                anchor += target - GetObjectGlobalMatrix(op).off;
                last_position = target;
                last_position_valid = true;
            }
            op->SetRelPos(parent_inverse * target);
            ApplyTargetDistance(op, bc);
            const Int32 lens_before = bc->GetInt32(kProjectorLens);
            PickLensForThrowRatio(op, bc, false);
            if (bc->GetInt32(kProjectorLens) != lens_before && build_hold_frame.lens_point_known &&
                built_matrix_valid) {
                const Matrix global = GetObjectGlobalMatrix(op);
                Vector& lens_point = build_hold_frame.lens_world_point;
                // With an earlier hold origin the lens point is only shifted along; otherwise it
                // is taken from the built matrix into the present one, which also carries a
                // rotation.
                lens_point = s.last_hold_origin_valid ? lens_point + (global.off - s.last_hold_origin)
                                                      : global * (Invert(built_matrix) * lens_point);
                KeepAxisOnBuildChange(op, GetCachedModelRecord(bc));
                const Vector now = GetObjectGlobalMatrix(op).off;
                // Takes the hold's correction into the start value. If it moved the object by 2,
                // the next step with the same delta lands 2 further as well; without this the
                // object would jump back.
                s.start_origin += now - target;
                s.last_hold_origin = now;
                s.last_hold_origin_valid = true;
                ApplyTargetDistance(op, bc);
            }
        } else {
            anchor = s.start_anchor + delta;
            anchor_valid = true;
            // While held, the object's own origin sits at the target, and held_position stays
            // where it was.
            op->SetRelPos(parent_inverse * anchor);
            const Vector j = held_position - anchor;
            // Closer than 0.001 there is no usable direction, so the rotation is left as it is.
            if (j.GetSquaredLength() > 1e-6) {
                Matrix parent_rotation = op->GetUp() ? op->GetUpMg() : Matrix();
                // Only the parent's axes matter for a direction, so its offset is removed before
                // the aim is brought into the parent's space.
                parent_rotation.off = Vector();
                const Matrix aim = Invert(parent_rotation) * LookAlongMatrix(j, Vector(0.0, 1.0, 0.0));
                const common_ketra::HostLayoutMatrix layout{{},
                                                            {aim.v1.x, aim.v1.y, aim.v1.z},
                                                            {aim.v2.x, aim.v2.y, aim.v2.z},
                                                            {aim.v3.x, aim.v3.y, aim.v3.z}};
                const common_ketra::Vector3D angles =
                    common_ketra::MatrixToRotationAngles(layout, common_ketra::kRotationHPB, false);
                ApplyAimRotation(op, Vector(angles.x, angles.y, angles.z));
            }
            last_position = anchor;
            last_position_valid = true;
            ApplyTargetDistance(op, bc);
            PickLensForThrowRatio(op, bc, true);
            op->SetDirty(DirtyFlags::Data);
            EventAdd();
        }
        return true;
    }

    switch (id) {
        case kHandleScreenWidth: {
            hold_mode = id;
            HandleInfo info;
            GetHandle(op, id, info);
            // This handle gets the mouse position as it is, without CalculateNewPosition.
            SetHandle(op, id, mouse, info);
            return true;
        }
        case kHandleBanking: {
            hold_mode = id;
            HandleInfo info;
            GetHandle(op, id, info);
            if (info.type == HANDLECONSTRAINTTYPE::RADIAL) {
                SetHandle(op, id, info.CalculateNewPosition(view, GetObjectGlobalMatrix(op), mouse), info);
            }
            return true;
        }
        case kHandleGaugeThrowRatio:
        case kHandleGaugeMove:
        case kHandleGaugeResize:
            break;
        default: {
            // The handle is read from the clone, which holds the state at the start of the drag,
            // so each step is measured from there and not from the previous result.
            if (!start_clone) return true;
            HandleInfo info;
            GetHandle(start_clone, id, info);
            SetHandle(op, id, info.CalculateNewPosition(view, start_clone->GetMg(), mouse), info);
            return true;
        }
    }

    // The gauge drags.
    hold_mode = id;
    HandleDragState& s = drag_state;
    if (!s.gauge_drag_active || !tr_gauge.valid) return true;
    if (!s.gauge_first_move) {
        s.gauge_start_x = mouse.x;
        s.gauge_start_y = mouse.y;
        s.gauge_first_move = true;
    }
    const Float dx = mouse.x - s.gauge_start_x, dy = mouse.y - s.gauge_start_y;
    if (id == kHandleGaugeMove) {
        // Limits the value to 0 to 1, and the form of the second test turns a value that is not a
        // number into 0. An offset of 100 moved by 300 in a view 800 wide gives 0.5.
        const auto fraction = [](Float value) {
            value = std::min(value, 1.0);
            return value > 0.0 ? value : 0.0;
        };
        ProjectorPreferences::SetGaugePosition(fraction((dx + s.gauge_offset_x) / s.gauge_view_width),
                                               fraction((dy + s.gauge_offset_y) / s.gauge_view_height));
        prefs_edited_in_drag = true;
    } else if (id == kHandleGaugeResize) {
        const Float along = tr_gauge.horizontal ? dx : dy;
        const Float across = tr_gauge.horizontal ? dy : dx;
        const Float extent = tr_gauge.horizontal ? s.gauge_view_width : s.gauge_view_height;
        const Float bars = static_cast<Float>(tr_gauge.slots.size());
        // The length is a share of the view: from 0.3, a drag of 100 in an extent of 1000 gives
        // 0.4. It is kept between 0.1 and 1.
        Float length = std::min(s.gauge_start_length + along / std::max(extent, 1.0), 1.0);
        if (!(length > 0.1)) length = 0.1;
        // Thickness is per bar, so the movement is divided among them: 12 across three bars adds 4
        // to each. The range is 2 to 24.
        Float thickness = std::min(s.gauge_start_thickness + across / std::max(bars, 1.0), 24.0);
        if (!(thickness > 2.0)) thickness = 2.0;
        ProjectorPreferences::SetGaugeSize(length, thickness);
        prefs_edited_in_drag = true;
    } else {
        if (!bc) return true;
        // The position along the gauge is turned into a throw ratio first and snapped afterwards,
        // so snapping compares ratios and not screen distances.
        const Float position = s.gauge_start_axis + (tr_gauge.horizontal ? dx : dy);
        ApplyGaugeThrowRatio(op, bc,
                             SnapGaugeThrowRatio(tr_gauge, GaugeThrowRatioAtPosition(tr_gauge, position)));
    }
    // Reached by all three gauge drags, including the two that change only the preferences and not
    // the object's parameters.
    op->SetDirty(DirtyFlags::Data);
    EventAdd();
    return true;
}

}  // namespace cinema
