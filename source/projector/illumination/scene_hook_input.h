// The scene hook's share of a view's mouse events and cursor queries, seen before the active tool: Ctrl and
// a left drag move (or, from the scale grip, scale) the luma legend or the projectors' overlay; a left drag
// on a projector's lens-shift handle changes its lens shift and a double click on it resets the shift; with
// the Move tool, Shift or Ctrl and a left drag on the selected projector drag its handles. Main thread only.
#pragma once

#include "host/base_draw.h"
#include "host/container.h"
#include "host/document.h"
#include "host/editor_window.h"
#include "projector/object/viewport_drags.h"

namespace cinema {

struct LumaMapOverlay;

// Two motionless clicks on the same lens-shift handle less than this apart (host milliseconds) reset it.
inline constexpr double kLensShiftDoubleClickMs = 400.0;
// A qualifier bit of the host's input events that marks a double click like the double-click flag.
inline constexpr Int32 kQualifierDoubleClick = 0x8000;

// The last click on a lens-shift handle that moved nothing. The projector is kept by its identity (the hash
// of its marker, ObjectGuidHash; 0 for none), never by its address: it may have been deleted since, and
// another projector made where it was.
struct LensShiftClickMemory {
    UInt64 lastClickedProjector = 0;
    double lastClickTime = 0.0;  // host milliseconds
};

// The fields of a view's mouse event the hook reads; an entry that is missing keeps its default. The
// position is truncated toward zero.
struct SceneMouseEvent {
    Int32 channel = 0;
    Int32 value = 1;
    Int32 qualifier = 0;
    Int32 x = 0;
    Int32 y = 0;
    bool double_click = false;

    bool LeftPressed() const;
    bool Ctrl() const;
    bool Shift() const;
};
SceneMouseEvent ReadSceneMouseEvent(const BaseContainer& msg);

// The luma legend's frame at the placement, for the overlay drag.
OverlayFrame LumaLegendFrameLayout(BaseDraw* view, const OverlayPlacement& placement);

// Whether two clicks `last_ms` and `now_ms` of the host's 32-bit millisecond clock are less than 400 ms
// apart (across the clock's wrap-around too).
bool WithinLensShiftDoubleClick(double last_ms, double now_ms);

// The mouse event of the view: true when it was used (the active tool then does not see it). `legend` is
// the luma overlay that tells where its legend is (may be null: no legend).
bool HandleSceneHookMouseInput(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                               const BaseContainer& msg, const LumaMapOverlay* legend,
                               LensShiftClickMemory& memory);

// The cursor query at the view position: true when the cursor was set in `result` (RESULT_CURSOR): the
// scale (MOUSE_ARROW_HV) or move (MOUSE_MOVE) cursor over the legend or the overlay while Ctrl is held,
// the move cursor over a lens-shift handle.
bool HandleSceneHookCursorInfo(BaseDocument* document, BaseDraw* view, Float x, Float y,
                               const LumaMapOverlay* legend, BaseContainer& result);

}  // namespace cinema
