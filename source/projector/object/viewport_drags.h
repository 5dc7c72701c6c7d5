// What the scene hook, the projector manager and the catalogue windows do to projector objects in the view:
// find the projector whose lens-shift pad or overlay cell lies under the mouse, take the projector to drag
// from the selection, drag the lens shift, a generator handle or an overlay panel through the editor
// window's drag loop, reset the lens shift, arm a handle drag and apply a screen width. Main thread only.
#pragma once

#include <functional>

#include "host/base_draw.h"
#include "host/document.h"
#include "preferences.h"

namespace cinema {

// The frame of an overlay panel in the view: the free ranges of its top-left corner, that corner, and its
// size (pixels).
struct OverlayFrame {
    bool valid = false;
    OverlayLayout ranges;
    Float x = 0.0;
    Float y = 0.0;
    Float width = 0.0;
    Float height = 0.0;
};

using OverlayPlacementGetter = std::function<OverlayPlacement()>;
using OverlayPlacementSetter = std::function<void(const OverlayPlacement&)>;
using OverlayFrameLayout = std::function<OverlayFrame(BaseDraw*, const OverlayPlacement&)>;

// Drags the projector's lens shift on its pad from the click of `msg` (an input event with its position);
// the whole drag is one undo step, undone on Escape or without movement. `moved` (may be null) tells
// whether the shift was moved. False when the click is not on the pad or an argument is missing.
bool DragLensShift(BaseDocument* document, BaseDraw* view, EditorWindow* window, const BaseContainer& msg,
                   BaseObject* projector, bool* moved);
// Drags the projector (or its held axis centre) with its handle moves; a Ctrl-click without movement
// deselects it. False when an argument is missing.
bool DragProjectorHandle(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                         const BaseContainer& msg, BaseObject* projector, bool ctrl);
// Moves (or, in scale mode, scales) an overlay panel; the preferences are saved when it moved. False when
// the panel has no valid layout of some size.
bool DragViewportOverlay(BaseDraw* view, EditorWindow* window, const BaseContainer& msg, bool scale_mode,
                         const OverlayPlacementGetter& get, const OverlayPlacementSetter& apply,
                         const OverlayFrameLayout& layout);
// The frame of the projector panel with one cell at the placement.
OverlayFrame ProjectorOverlayFrameLayout(BaseDraw* view, const OverlayPlacement& placement);

// The first projector (in panel order) whose lens-shift handle lies under the position.
BaseObject* FindLensShiftHandleProjector(BaseDocument* document, BaseDraw* view, Int32 x, Int32 y);
// 2 on the projector panel's grip, 1 on a cell (its label band included), 0 elsewhere.
Int32 HitTestProjectorOverlay(BaseDocument* document, BaseDraw* view, Int32 x, Int32 y);
// The one selected projector when the position hits its body or lies within 150 pixels of its origin.
BaseObject* PickProjectorAt(BaseDocument* document, BaseDraw* view, Int32 x, Int32 y);

bool ResetLensShift(BaseObject* projector);
void CaptureHandle2DragState(BaseObject* projector);
void CaptureHandle6DragState(BaseObject* projector);
// The width at the distance to the held anchor, with the optics following; false when not applied.
bool ApplyScreenWidthToProjector(BaseObject* projector, Float width);
// Marks a lens-shift drag of the scene hook as running and records the shift it starts from.
void BeginExternalShiftDrag(BaseObject* projector);

// Whether a lens-shift drag step at `now` (ms) runs the full update: the first step, while the last full
// step took at most 100 ms, or when max(4 x its duration, 400 ms) have passed since it began.
bool LensShiftStepIsFull(bool first, Float now, Float last_full_start, Float last_full_duration);

}  // namespace cinema
