/*
 * Paints the report editor into an offscreen canvas, copies that to the window, and turns the
 * host's mouse, wheel and key events into calls on the editor. Pointer positions are converted to
 * the area's own coordinates before the editor sees them. A left press that the editor takes as a
 * drag is followed in a loop of its own until the button is released, while hovering is polled
 * from outside through PollHover.
 */
#include <algorithm>
#include <cmath>

#include "host/input_events.h"
#include "host/jobs.h"
#include "report/report_builder_dialog.h"

namespace cinema {

namespace {

constexpr Int32 kMinimumWidth = 760;
constexpr Int32 kMinimumHeight = 480;
// The wheel's channel of mouse events.
constexpr Int32 kWheelChannel = 100;

}  // namespace

double RbInterfaceScale(Int32 zero_width) {
    const double width = zero_width < 2 ? 1.0 : static_cast<double>(zero_width);
    // A width of 14 gives 2.0; 5 gives 0.71, raised to 0.8; 28 gives 4.0, cut to 3.0.
    return std::clamp(width / 7.0, 0.8, 3.0);
}

Int32 RbWheelSteps(double fraction, Int32 value) {
    double steps = fraction;
    // The integer division drops partial steps: 240 gives 2, -120 gives -1 and 60 gives 0.
    if (steps == 0.0) steps = static_cast<double>(value / 120);
    // NaN would pass through the clamp and make the cast to Int32 undefined; an infinite value
    // also counts as no step.
    if (!std::isfinite(steps)) return 0;
    // The cast cuts towards zero, so 0.5 gives 0 and -1.7 gives -1.
    return static_cast<Int32>(std::clamp(steps, -3.0, 3.0));
}

RbEditorArea::~RbEditorArea() = default;

bool RbEditorArea::GetMinSize(Int32& width, Int32& height) {
    width = kMinimumWidth;
    height = kMinimumHeight;
    return true;
}

void RbEditorArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) {
    OffScreenOn();
    const Int32 width = GetWidth();
    const Int32 height = GetHeight();
    DrawSetFont(FONT_LABEL);
    // Taken anew at each paint and ahead of the early returns, so the scale is current even when
    // nothing gets drawn.
    scale = RbInterfaceScale(MeasureTextWidth("0"));
    if (width <= 0 || height <= 0) return;
    if (!canvas.Begin(width, height)) return;
    editor.palette.InitFromHost();
    editor.Paint(canvas, width, height, scale);
    canvas.End();
    // The canvas's texts lie in the view's whole document, which scrolls past the area.
    const Int32 view = editor.view == 1 ? 1 : 0;
    // With body_top 40, scroll 100, content height 2000 and an area 600 high, top is -60 and
    // bottom 1940, so the region starts at -60 and is 2000 high.
    const double top = std::min(0.0, editor.body_top - editor.scroll[view]);
    const double bottom =
        std::max<double>(height, editor.body_top - editor.scroll[view] + editor.content_height[view]);
    SetClippingRegion(0, static_cast<Int32>(std::floor(top)), width,
                      static_cast<Int32>(std::ceil(bottom - top)));
    if (const BaseBitmap* bitmap = canvas.Bitmap()) DrawBitmap(*bitmap, 0, 0, width, height);
    ClearClippingRegion();
}

bool RbEditorArea::InputEvent(const BaseContainer& msg) {
    const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
    if (device == BFM_INPUT_KEYBOARD) {
        // Keys while no text field is edited are the host's.
        if (editor.edit_field.kind == kRbFieldNone) return false;
        const bool handled = editor.OnKey(msg.GetInt32(BFM_INPUT_CHANNEL), msg.GetInt32(BFM_INPUT_QUALIFIER),
                                          msg.GetString(BFM_INPUT_ASC).Utf8());
        if (handled) Redraw();
        return handled;
    }
    if (device != BFM_INPUT_MOUSE) return false;
    Int32 x = static_cast<Int32>(msg.GetFloat(BFM_INPUT_X));
    Int32 y = static_cast<Int32>(msg.GetFloat(BFM_INPUT_Y));
    Global2Local(&x, &y);
    const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
    if (channel == BFM_INPUT_MOUSELEFT) {
        const bool drag = editor.OnMouse(x, y, msg.GetBool(BFM_INPUT_DOUBLECLICK));
        // The press is shown before FollowDrag, which does not return until the drag has ended.
        Redraw();
        if (drag) FollowDrag();
        return true;
    }
    if (channel == kWheelChannel) {
        const Int32 steps =
            RbWheelSteps(msg.GetFloat(BFM_INPUT_SCROLL_FRACTION), msg.GetInt32(BFM_INPUT_VALUE));
        if (editor.OnWheel(x, y, steps)) Redraw();
        // The wheel event counts as handled even when the editor had nothing to scroll.
        return true;
    }
    return false;
}

void RbEditorArea::FollowDrag() {
    BaseContainer state;
    // A failed state query ends the loop just as a released button does, so EndDrag runs in both
    // cases.
    while (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) &&
           state.GetInt32(BFM_INPUT_VALUE) != 0) {
        Int32 x = static_cast<Int32>(state.GetFloat(BFM_INPUT_X));
        Int32 y = static_cast<Int32>(state.GetFloat(BFM_INPUT_Y));
        Global2Local(&x, &y);
        if (editor.OnDrag(x, y)) {
            Redraw();
        } else {
            // Sleeps only when the drag changed nothing, which keeps a resting mouse from spinning
            // the loop.
            GeSleep(1);
        }
    }
    editor.EndDrag();
}

bool RbEditorArea::PollHover() {
    BaseContainer state;
    // The position -1, -1 stands for no hover; it is used when the query fails and when the
    // pointer is outside. In an area 800 wide, x = 799 is inside and 800 is not.
    Int32 x = -1, y = -1;
    if (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state)) {
        x = static_cast<Int32>(state.GetFloat(BFM_INPUT_X));
        y = static_cast<Int32>(state.GetFloat(BFM_INPUT_Y));
        Global2Local(&x, &y);
        if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) x = y = -1;
    }
    return editor.SetHover(x, y);
}

}  // namespace cinema
