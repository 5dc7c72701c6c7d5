/*
 * Turns mouse input in the editor view into changes of a projector's lens shift and placement and
 * of the overlay's position and scale. The drags share RunDragLoop, which hands each step the
 * total delta since the click. The two projector drags run inside one undo step that is rolled
 * back on Escape or when nothing moved, while the overlay drag restores its start through the
 * caller's setter. The hit tests and the pick tell what lies under the cursor, and the remaining
 * functions set or capture state on a given projector.
 */
#include "projector/object/viewport_drags.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/events.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "projector/object/consistency.h"
#include "projector/object/projector_generator.h"
#include "projector/object/shift_functions.h"
#include "projector/object/shift_pad.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Drawing without a thread finishes before the call returns, so the step timing in DragLensShift
// includes the redraw.
constexpr Int32 kRedrawFlags = DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_NO_THREAD;
constexpr Float kFullStepMs = 100.0;
constexpr Float kPickRadiusSquared = 150.0 * 150.0;

// The projector's generator with its container; null for anything else.
ProjectorGenerator* GeneratorOf(BaseObject* object) {
    // A non-null answer also vouches for the container, which is why callers use GetDataInstance
    // without testing it.
    if (!object || object->GetType() != kProjectorObjectId || !object->GetDataInstance()) return nullptr;
    return object->GetNodeData<ProjectorGenerator>();
}

// The editor window's drag loop from the click: `step` for every step that moved, with the total delta;
// the view redrawn after each. Answers whether the user pressed Escape.
bool RunDragLoop(EditorWindow* window, Float x0, Float y0, const std::function<void(Float, Float)>& step) {
    window->MouseDragStart(KEY_MLEFT, x0, y0, MOUSEDRAGFLAGS_DONTHIDEMOUSE | MOUSEDRAGFLAGS_NOMOVE);
    Float total_x = 0.0, total_y = 0.0, dx = 0.0, dy = 0.0;
    BaseContainer channels;
    while (window->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT::CONTINUE) {
        // A still mouse is no step, so a plain click ends the loop without calling step and the
        // callers can tell it from a drag.
        if (dx == 0.0 && dy == 0.0) continue;
        // Totals rather than increments: a step works from the click and the start values, so
        // rounding or clamping in one step does not carry into the next.
        total_x += dx;
        total_y += dy;
        step(total_x, total_y);
    }
    return window->MouseDragEnd() == MOUSEDRAGRESULT::ESCAPE;
}

void RedrawActiveView() {
    DrawViews(kRedrawFlags);
}

// The pad coordinates (shift units, v upwards) of a view position; false without a usable pad.
bool ShiftDiagramCoordinates(ProjectorGenerator& g, BaseObject* op, BaseDraw* view, Float x, Float y,
                             Float& u, Float& v) {
    const ShiftPadLayout pad = g.LayoutShiftPad(op, view);
    // The scale is a divisor below, so a pad of almost no size is refused.
    if (!pad.valid || std::abs(pad.scale) < 1e-9) return false;
    u = (x - pad.origin_x) / pad.scale;
    // View y grows downwards, hence the swapped difference: with the origin at 300 and a scale of
    // 200, y 250 gives v 0.25.
    v = (pad.origin_y - y) / pad.scale;
    return true;
}

void RebuildShiftZones(ProjectorGenerator& g, const BaseContainer& bc) {
    // A custom projector's zone is computed from its container, a catalogue model's is copied from
    // its record. With neither, the zone stays as it is.
    if (IsCustomProjector(&bc)) {
        g.RefreshCustomShiftZone(bc);
    } else if (g.GetCachedModelRecord(&bc)) {
        g.CopyShiftZoneFromRecord();
    }
}

Float LensShiftDragGain(ProjectorGenerator& g, BaseObject* op, BaseDraw* view) {
    const ShiftPadLayout pad = g.LayoutShiftPad(op, view);
    // Without a usable pad the mouse movement counts one to one.
    if (!pad.valid) return 1.0;
    RebuildShiftZones(g, *op->GetDataInstance());
    return g.ShiftDragGain(pad.scale);
}

void SetLensShiftNearest(ProjectorGenerator& g, BaseObject* op, Float h, Float v, bool full) {
    BaseContainer* bc = op->GetDataInstance();
    RebuildShiftZones(g, *bc);
    // The zones are rebuilt first because the requested shift is held to the nearest one they
    // allow.
    const common_ketra::Point2D shift = HoldShiftNearestOnObject(g, h, v);
    bc->SetFloat(kProjectorShiftH, shift.x);
    bc->SetFloat(kProjectorShiftV, shift.y);
    NormalizeProjectorParameters(op, g.GetCachedModelRecord(bc));
    // A light step writes the parameters but leaves the object unmarked, which spares a slow scene
    // the rebuild.
    if (full) op->SetDirty(DirtyFlags::Data);
}

}  // namespace

// Decides whether a drag step rebuilds the object. Fast rebuilds of up to 100 ms run on each step.
// Slower ones wait four times their own duration from the last start: after one of 250 ms, the
// next full step comes 1000 ms after that one began, with light steps between.
bool LensShiftStepIsFull(bool first, Float now, Float last_full_start, Float last_full_duration) {
    return first || last_full_duration <= kFullStepMs ||
           now - last_full_start >= std::max(4.0 * last_full_duration, 400.0);
}

void BeginExternalShiftDrag(BaseObject* projector) {
    ProjectorGenerator* g = GeneratorOf(projector);
    if (!g) return;
    const BaseContainer* bc = projector->GetDataInstance();
    g->lens_shift_drag_active = true;
    g->drag_state.shift_start_h = bc->GetFloat(kProjectorShiftH);
    g->drag_state.shift_start_v = bc->GetFloat(kProjectorShiftV);
}

bool DragLensShift(BaseDocument* document, BaseDraw* view, EditorWindow* window, const BaseContainer& msg,
                   BaseObject* projector, bool* moved) {
    if (moved) *moved = false;
    ProjectorGenerator* g = GeneratorOf(projector);
    if (!document || !view || !window || !g) return false;
    const Float x0 = msg.GetInt32(BFM_INPUT_X), y0 = msg.GetInt32(BFM_INPUT_Y);
    Float u = 0.0, v = 0.0;
    // Just the validity counts here: a view without a usable pad refuses the drag before an undo
    // step is opened.
    if (!ShiftDiagramCoordinates(*g, projector, view, x0, y0, u, v)) return false;
    BaseContainer* bc = projector->GetDataInstance();
    const Float start_h = bc->GetFloat(kProjectorShiftH), start_v = bc->GetFloat(kProjectorShiftV);

    document->StartUndo();
    document->AddUndo(UNDOTYPE::CHANGE, projector);
    BeginExternalShiftDrag(projector);
    // Taken once, so the gain stays the same throughout the drag.
    const Float gain = LensShiftDragGain(*g, projector, view);
    bool any = false, first = true;
    Float last_start = 0.0, last_duration = 0.0;
    const bool escaped = RunDragLoop(window, x0, y0, [&](Float dx, Float dy) {
        Float pu = 0.0, pv = 0.0, qu = 0.0, qv = 0.0;
        // The click point is converted again along with the current one, so both use the same
        // layout even if the pad changed during the drag. With gain 1, a start shift of 0.2 and a
        // pad difference of 0.1, the request is 0.3.
        if (!ShiftDiagramCoordinates(*g, projector, view, x0 + dx, y0 + dy, pu, pv) ||
            !ShiftDiagramCoordinates(*g, projector, view, x0, y0, qu, qv)) {
            return;
        }
        const Float began = GeGetTimer();
        const bool full = LensShiftStepIsFull(first, began, last_start, last_duration);
        first = false;
        SetLensShiftNearest(*g, projector, gain * (pu - qu) + start_h, gain * (pv - qv) + start_v, full);
        RedrawActiveView();
        if (full) {
            last_start = began;
            last_duration = GeGetTimer() - began;
        }
        any = true;
    });
    document->EndUndo();
    if (any && !escaped) {
        // The last step may have been a light one, so the final shift is applied once more with a
        // full rebuild.
        SetLensShiftNearest(*g, projector, bc->GetFloat(kProjectorShiftH), bc->GetFloat(kProjectorShiftV),
                            true);
        if (moved) *moved = true;
    } else {
        // Takes back the step opened above, so a click without movement leaves no entry in the
        // undo list.
        document->DoUndo();
    }
    EventAdd();
    // True means the click was used, even if the drag was cancelled; `moved` tells whether a shift
    // was kept.
    return true;
}

bool DragProjectorHandle(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                         const BaseContainer& msg, BaseObject* projector, bool ctrl) {
    ProjectorGenerator* g = GeneratorOf(projector);
    if (!document || !view || !window || !g) return false;
    const Float x0 = msg.GetInt32(BFM_INPUT_X), y0 = msg.GetInt32(BFM_INPUT_Y);
    document->StartUndo();
    document->AddUndo(UNDOTYPE::CHANGE, projector);
    // A projector held at its axis centre keeps its existing pivot; otherwise the state is
    // captured anew for the projector handle.
    if (g->hold_mode == kHandleAxisCentre && g->held) {
        g->drag_state.world_drag_started = false;
    } else {
        g->CaptureDragState(projector, kHandleProjector);
    }
    g->drag_state.copy_on_drag = ctrl;
    g->drag_state.axis_lock = PickDragAxis(projector, view, x0, y0, g->drag_state.lock_axis);
    projector->SetDirty(DirtyFlags::Data);

    bool any = false;
    const bool escaped = RunDragLoop(window, x0, y0, [&](Float dx, Float dy) {
        Int32 qualifier = 0;
        // Read on each step, so Shift can be pressed or released during the drag.
        ReadKeyboardQualifier(qualifier);
        const Int32 id = g->hold_mode == kHandleAxisCentre && g->held ? kHandleAxisCentre : kHandleProjector;
        g->MoveHandle(projector, nullptr, Vector(x0 + dx, y0 + dy, 0.0), id, qualifier & QUALIFIER_SHIFT,
                      view);
        RedrawActiveView();
        any = true;
    });
    document->EndUndo();
    if (!any || escaped) document->DoUndo();
    // Sent after a possible undo, so a cancelled drag also ends the interaction.
    projector->Message(kMsgInteractionEnd);
    // Ctrl with a click that moved nothing deselects the projector, as an undo step of its own.
    // Escape does not count as such a click.
    if (!any && !escaped && ctrl) {
        document->StartUndo();
        document->AddUndo(UNDOTYPE::BITS, projector);
        projector->DelBit(BIT_ACTIVE);
        document->EndUndo();
    }
    EventAdd();
    return true;
}

OverlayFrame ProjectorOverlayFrameLayout(BaseDraw* view, const OverlayPlacement& placement) {
    const ShiftPadGridLayout grid = LayoutShiftPadGrid(view, 1, placement);
    OverlayFrame frame;
    frame.valid = grid.valid;
    frame.ranges = {grid.x_low, grid.x_high, grid.y_low, grid.y_high};
    frame.x = grid.anchored_x;
    frame.y = grid.anchored_y;
    frame.width = grid.full_width;
    frame.height = grid.full_height;
    return frame;
}

bool DragViewportOverlay(BaseDraw* view, EditorWindow* window, const BaseContainer& msg, bool scale_mode,
                         const OverlayPlacementGetter& get, const OverlayPlacementSetter& apply,
                         const OverlayFrameLayout& layout) {
    if (!get || !apply || !layout || !window || !view) return false;
    const OverlayPlacement start = get();
    const OverlayFrame frame = layout(view, start);
    // Width and height are divisors when scaling; the negated tests refuse NaN as well as zero.
    if (!frame.valid || !(frame.width > 0.0) || !(frame.height > 0.0)) return false;
    bool any = false;
    const bool escaped =
        RunDragLoop(window, msg.GetInt32(BFM_INPUT_X), msg.GetInt32(BFM_INPUT_Y), [&](Float dx, Float dy) {
            OverlayPlacement placement = start;
            if (scale_mode) {
                // Moving right or down enlarges. In a frame 200 wide, 100 to the right gives a
                // factor of 1 + 0.5 x 0.5 = 1.25 on the start scale, and the result stays within
                // 0.25 to 4.
                placement.scale =
                    std::clamp((1.0 + 0.5 * (dx / frame.width + dy / frame.height)) * start.scale, 0.25, 4.0);
                // The position is stored as fractions of ranges that belong to a layout, so after
                // a change of scale they are taken from the new layout.
                const OverlayFrame scaled = layout(view, placement);
                placement.x = scaled.ranges.FractionX(scaled.x);
                placement.y = scaled.ranges.FractionY(scaled.y);
            } else {
                placement.x = frame.ranges.FractionX(frame.x + dx);
                placement.y = frame.ranges.FractionY(frame.y + dy);
            }
            apply(placement);
            RedrawActiveView();
            any = true;
        });
    if (escaped) apply(start);
    // Also reached after Escape, by which time the start placement has been applied again.
    if (any) ProjectorPreferences::Save();
    EventAdd();
    return true;
}

BaseObject* FindLensShiftHandleProjector(BaseDocument* document, BaseDraw* view, Int32 x, Int32 y) {
    if (!document || !view) return nullptr;
    std::vector<BaseObject*> pads;
    CollectShiftPadProjectors(document->GetFirstObject(), pads);
    for (BaseObject* op : pads) {
        // The first match in collection order wins where pads overlap.
        ProjectorGenerator* g = GeneratorOf(op);
        if (g && g->DetectHandle(op, view, x, y, 0) == kHandleLensShift) return op;
    }
    return nullptr;
}

// Answers 2 over the scaling grip, 1 over a pad cell or its header and 0 elsewhere. The grip
// belongs to the first pad alone and is tested before the cells, so it wins where it overlaps one.
Int32 HitTestProjectorOverlay(BaseDocument* document, BaseDraw* view, Int32 x, Int32 y) {
    if (!document || !view) return 0;
    std::vector<BaseObject*> pads;
    CollectShiftPadProjectors(document->GetFirstObject(), pads);
    if (pads.empty()) return 0;
    const ShiftPadGridLayout grid =
        LayoutShiftPadGrid(view, static_cast<Int32>(pads.size()), ProjectorPreferences::OverlayPlacement());
    if (!grid.valid) return 0;
    if (ProjectorGenerator* g = GeneratorOf(pads.front())) {
        bool grip = true;
        Float gx = 0.0, gy = 0.0;
        // With no zone outline to measure, the grip sits at a fixed share of the cell size;
        // otherwise it lies one mean radius right of and below the zone's centre.
        if (g->shift_zone_points.empty()) {
            const ShiftPadPlacement cell = g->PlaceShiftPad(pads.front(), view);
            gx = cell.x + 0.65 * cell.size;
            gy = cell.y + 0.65 * cell.size;
        } else {
            const ShiftPadLayout pad = g->LayoutShiftPad(pads.front(), view);
            grip = pad.valid;
            gx = pad.centre_x + pad.mean_radius;
            gy = pad.centre_y + pad.mean_radius;
        }
        if (grip && std::abs(x - gx) <= 6.0 && std::abs(y - gy) <= 6.0) return 2;
    }
    for (BaseObject* op : pads) {
        const ProjectorGenerator* g = GeneratorOf(op);
        if (!g) continue;
        const ShiftPadPlacement cell = g->PlaceShiftPad(op, view);
        const Float h = grid.half_cell, b = grid.header_height;
        // The cell is centred on its position and the header sits above it: with h 60, b 16 and a
        // centre at y 300, the hit range runs from 224 to 360.
        if (x >= cell.x - h && x <= cell.x + h && y >= cell.y - h - b && y <= cell.y + h) return 1;
    }
    return 0;
}

BaseObject* PickProjectorAt(BaseDocument* document, BaseDraw* view, Int32 x, Int32 y) {
    if (!document || !view) return nullptr;
    std::vector<BaseObject*> selected;
    document->GetActiveObjects(selected);
    // Picks only when exactly one object is selected, so a click never chooses between projectors.
    if (selected.size() != 1) return nullptr;
    BaseObject* op = selected.front();
    ProjectorGenerator* g = GeneratorOf(op);
    if (!g) return nullptr;
    if (g->BodyHitTest(op, view, x, y)) return op;
    const Vector s = view->WS(GetObjectGlobalMatrix(op).off);
    const Float dx = s.x - x, dy = s.y - y;
    // Near misses count within 150 pixels of the projected origin, the edge included: 90 across
    // and 120 down still picks. The depth test keeps out an object behind the camera.
    return s.z > 0.0 && dx * dx + dy * dy <= kPickRadiusSquared ? op : nullptr;
}

// Writes the zero shift directly, without the zone hold of a drag, and opens no undo step.
bool ResetLensShift(BaseObject* projector) {
    if (!GeneratorOf(projector)) return false;
    BaseContainer* bc = projector->GetDataInstance();
    bc->SetFloat(kProjectorShiftH, 0.0);
    bc->SetFloat(kProjectorShiftV, 0.0);
    projector->SetDirty(DirtyFlags::Data);
    return true;
}

void CaptureHandle2DragState(BaseObject* projector) {
    if (ProjectorGenerator* g = GeneratorOf(projector)) g->CaptureDragState(projector, kHandleTarget);
}

void CaptureHandle6DragState(BaseObject* projector) {
    if (ProjectorGenerator* g = GeneratorOf(projector)) g->CaptureDragState(projector, kHandleAxisCentre);
}

bool ApplyScreenWidthToProjector(BaseObject* projector, Float width) {
    ProjectorGenerator* g = GeneratorOf(projector);
    if (!g) return false;
    BaseContainer* bc = projector->GetDataInstance();
    // A refused width ends here, before normalising, optics and the dirty mark. After an accepted
    // one the optics are updated from the normalised parameters, so that order must stay.
    if (!g->ApplyRequestedScreenWidth(bc, width, projector)) return false;
    const ResolvedProjector* record = g->GetCachedModelRecord(bc);
    NormalizeProjectorParameters(projector, record);
    UpdateProjectorOptics(projector, record, false);
    projector->SetDirty(DirtyFlags::Data);
    return true;
}

}  // namespace cinema
