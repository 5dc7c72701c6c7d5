/*
 * Decides who gets a left press in a view and which cursor belongs under the pointer.
 * ProjectorSceneHook only forwards to the two Handle functions, adding its legend and its click
 * memory. A press is read into a SceneMouseEvent and offered to overlays, lens-shift handles and
 * the Move tool in that order; the first taker ends the search, and the cursor query tests
 * overlays and lens-shift handles in the same order. The click memory is the only state carried
 * from one event to the next, and it serves to pair two clicks into a double click.
 */
#include "projector/illumination/scene_hook_input.h"

#include <optional>

#include "db/catalogue_json.h"
#include "host/events.h"
#include "host/input_events.h"
#include "host/jobs.h"
#include "host/tools.h"
#include "preferences.h"
#include "projector/illumination/luma_overlay.h"
#include "projector/illumination/luma_overlay_draw.h"
#include "projector/illumination/scene_hook.h"

namespace cinema {

namespace {

constexpr double kTimerWrap = 4294967296.0;  // the span of the host's 32-bit millisecond clock

// 0 means no hit, also when there is no legend. Callers treat 2 as the scale grip and other
// non-zero values as the part that moves.
Int32 LegendHit(const LumaMapOverlay* legend, BaseDraw* view, Int32 x, Int32 y) {
    return legend ? legend->HitTestLegend(view, x, y) : 0;
}

// Step 1: Ctrl and a left press on the legend (first) or on the projectors' overlay start its drag, whose
// answer is the event's; none when neither lies under the pointer.
std::optional<bool> DragOverlayUnderPointer(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                                            const BaseContainer& msg, const SceneMouseEvent& event,
                                            const LumaMapOverlay* legend) {
    // The legend is tested first, so it wins where the two overlays overlap. The getter, setter
    // and layout function handed over tie the shared drag code to this overlay's own preference.
    if (const Int32 r = LegendHit(legend, view, event.x, event.y); r != 0) {
        return DragViewportOverlay(
            view, window, msg, r == 2, &ProjectorPreferences::LumaLegendPlacement,
            [](const OverlayPlacement& p) { ProjectorPreferences::SetLumaLegendPlacement(p); },
            &LumaLegendFrameLayout);
    }
    if (const Int32 r = HitTestProjectorOverlay(document, view, event.x, event.y); r != 0) {
        return DragViewportOverlay(
            view, window, msg, r == 2, &ProjectorPreferences::OverlayPlacement,
            [](const OverlayPlacement& p) { ProjectorPreferences::SetOverlayPlacement(p); },
            &ProjectorOverlayFrameLayout);
    }
    return std::nullopt;
}

// Step 2: a left press without Ctrl on a lens-shift handle drags the shift, or resets it on a double click
// (one undo step). False when no handle is under the pointer or the drag refused.
bool DragOrResetLensShift(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                          const BaseContainer& msg, const SceneMouseEvent& event,
                          LensShiftClickMemory& memory) {
    BaseObject* projector = FindLensShiftHandleProjector(document, view, event.x, event.y);
    if (!projector) return false;
    const UInt64 identity = ObjectGuidHash(projector);
    // Three signs count as a double click: the event's flag, the qualifier bit, or the remembered
    // click. The last needs the same projector and a short enough gap: after a click at 1000 ms,
    // one at 1399 counts and one at 1400 does not.
    const bool double_click = event.double_click || (event.qualifier & kQualifierDoubleClick) != 0 ||
                              (memory.lastClickedProjector != 0 && identity == memory.lastClickedProjector &&
                               WithinLensShiftDoubleClick(memory.lastClickTime, GeGetTimer()));
    // Forgotten before anything else happens, so a double click, a real drag or a refused one
    // leaves no click to pair with. Only a drag that moved nothing stores one again.
    memory.lastClickedProjector = 0;
    if (double_click) {
        document->StartUndo();
        document->AddUndo(UNDOTYPE::CHANGE, projector);
        ResetLensShift(projector);
        document->EndUndo();
        EventAdd();
        return true;
    }
    bool moved = false;
    // A refused drag returns false, which lets the caller go on to the Move tool step.
    if (!DragLensShift(document, view, window, msg, projector, &moved)) return false;
    if (!moved) {
        memory.lastClickedProjector = identity;
        // The clock is read again once the drag call has returned, so time spent inside it does
        // not count towards the gap.
        memory.lastClickTime = GeGetTimer();
    }
    return true;
}

// Step 3: with the Move tool, Shift or Ctrl and a left press on the selected projector drag its handles.
bool DragProjectorWithMoveTool(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                               const BaseContainer& msg, const SceneMouseEvent& event) {
    if (document->GetAction() != kMoveToolId || !(event.Shift() || event.Ctrl())) return false;
    BaseObject* projector = PickProjectorAt(document, view, event.x, event.y);
    // The last argument is Ctrl alone: Shift by itself passes false, Shift and Ctrl together pass
    // true.
    return projector && DragProjectorHandle(document, view, window, msg, projector, event.Ctrl());
}

}  // namespace

bool SceneMouseEvent::LeftPressed() const {
    // A value of 0 is not a press. Because the value defaults to 1, a left-button message without
    // that entry counts as one.
    return channel == BFM_INPUT_MOUSELEFT && value != 0;
}
bool SceneMouseEvent::Ctrl() const {
    return (qualifier & QUALIFIER_CTRL) != 0;
}
bool SceneMouseEvent::Shift() const {
    return (qualifier & QUALIFIER_SHIFT) != 0;
}

SceneMouseEvent ReadSceneMouseEvent(const BaseContainer& msg) {
    SceneMouseEvent event;
    event.channel = msg.GetInt32(BFM_INPUT_CHANNEL, 0);
    event.value = msg.GetInt32(BFM_INPUT_VALUE, 1);
    event.qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER, 0);
    event.x = common_ketra::TruncateToInt32(msg.GetFloat(BFM_INPUT_X, 0.0));
    event.y = common_ketra::TruncateToInt32(msg.GetFloat(BFM_INPUT_Y, 0.0));
    event.double_click = msg.GetBool(BFM_INPUT_DOUBLECLICK, false);
    return event;
}

OverlayFrame LumaLegendFrameLayout(BaseDraw* view, const OverlayPlacement& placement) {
    const LumaLegendRect rect = LumaLegendLayout(view, placement);
    OverlayFrame frame;
    frame.valid = rect.valid;
    // The order is both x limits, then both y limits; the origin and size below are separate
    // values.
    frame.ranges = {rect.min_x, rect.max_x, rect.min_y, rect.max_y};
    frame.x = rect.origin_x;
    frame.y = rect.origin_y;
    frame.width = rect.width;
    frame.height = rect.height;
    return frame;
}

bool WithinLensShiftDoubleClick(double last_ms, double now_ms) {
    double elapsed = now_ms - last_ms;
    // A negative difference means the clock wrapped between the clicks. From 4294967200 to 100 the
    // difference is -4294967100; adding the span gives 196 ms, which is still a double click.
    if (elapsed < 0.0) elapsed += kTimerWrap;
    return elapsed < kLensShiftDoubleClickMs;
}

bool HandleSceneHookMouseInput(BaseDocument* document, BaseDraw* view, EditorWindow* window,
                               const BaseContainer& msg, const LumaMapOverlay* legend,
                               LensShiftClickMemory& memory) {
    if (!document || !view || !window || !maxon::IsMainThread()) return false;
    const SceneMouseEvent event = ReadSceneMouseEvent(msg);
    if (!event.LeftPressed()) return false;
    if (event.Ctrl()) {
        // The optional separates "no overlay here" from "the drag answered false". In the second
        // case the false is returned at once and the Move tool step does not run.
        if (const auto used = DragOverlayUnderPointer(document, view, window, msg, event, legend))
            return *used;
    }
    // A Ctrl press that missed both overlays skips the lens-shift handles, but can still reach the
    // projector's handles below.
    if (!event.Ctrl() && DragOrResetLensShift(document, view, window, msg, event, memory)) return true;
    return DragProjectorWithMoveTool(document, view, window, msg, event);
}

bool HandleSceneHookCursorInfo(BaseDocument* document, BaseDraw* view, Float x, Float y,
                               const LumaMapOverlay* legend, BaseContainer& result) {
    if (!document || !view || !maxon::IsMainThread()) return false;
    const Int32 ix = common_ketra::TruncateToInt32(x), iy = common_ketra::TruncateToInt32(y);
    BaseContainer keyboard;
    // The query brings only a position, so the state of Ctrl is asked from the keyboard. If that
    // fails, the overlays are passed over and only the lens-shift handles are tested.
    if (GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, keyboard) &&
        (keyboard.GetInt32(BFM_INPUT_QUALIFIER) & QUALIFIER_CTRL) != 0) {
        Int32 r = LegendHit(legend, view, ix, iy);
        if (r == 0) r = HitTestProjectorOverlay(document, view, ix, iy);
        if (r != 0) {
            result.SetInt32(RESULT_CURSOR, r == 2 ? MOUSE_ARROW_HV : MOUSE_MOVE);
            return true;
        }
    }
    if (FindLensShiftHandleProjector(document, view, ix, iy)) {
        result.SetInt32(RESULT_CURSOR, MOUSE_MOVE);
        return true;
    }
    return false;
}

bool ProjectorSceneHook::MouseInput(BaseSceneHook*, BaseDocument* document, BaseDraw* view,
                                    EditorWindow* window, const BaseContainer& msg) {
    return HandleSceneHookMouseInput(document, view, window, msg, luma_overlay_.get(), click_memory_);
}

bool ProjectorSceneHook::GetCursorInfo(BaseSceneHook*, BaseDocument* document, BaseDraw* view, Float x,
                                       Float y, BaseContainer& result) {
    return HandleSceneHookCursorInfo(document, view, x, y, luma_overlay_.get(), result);
}

}  // namespace cinema
