/*
 * Plays a scripted pointer path as a mouse drag. ScriptDrag sets the path, MouseDragStart the
 * starting point, and each MouseDrag call then takes one step until the drag ends and the path is
 * dropped.
 */
#include "host/editor_window.h"

namespace cinema {

void EditorWindow::MouseDragStart(Int32 button, Float x, Float y, Int32 flags) {
    x_ = x;
    y_ = y;
    next_ = 0;
    escaped_ = false;
    ++starts_;
    SetPointerPosition(static_cast<Int32>(x), static_cast<Int32>(y), true);
}

MOUSEDRAGRESULT EditorWindow::MouseDrag(Float* dx, Float* dy, BaseContainer* channels) {
    if (dx) *dx = 0.0;
    if (dy) *dy = 0.0;
    // A step with the button up ends the drag like the end of the path does, and its position is
    // not used.
    if (next_ >= path_.size() || !path_[next_].held) {
        escaped_ = escape_;
        path_.clear();
        next_ = 0;
        escape_ = false;
        SetPointerPosition(static_cast<Int32>(x_), static_cast<Int32>(y_), false);
        return escaped_ ? MOUSEDRAGRESULT::ESCAPE : MOUSEDRAGRESULT::FINISHED;
    }
    const PointerStep step = path_[next_++];
    // Movement is relative to the previous position: from x 10, a step to 14 gives 4.
    if (dx) *dx = step.x - x_;
    if (dy) *dy = step.y - y_;
    x_ = step.x;
    y_ = step.y;
    SetPointerPosition(step.x, step.y, true);
    if (channels) {
        BaseContainer keyboard;
        Int32 qualifier = 0;
        if (GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, keyboard)) {
            qualifier = keyboard.GetInt32(BFM_INPUT_QUALIFIER);
        }
        channels->SetInt32(BFM_INPUT_QUALIFIER, qualifier);
    }
    return MOUSEDRAGRESULT::CONTINUE;
}

MOUSEDRAGRESULT EditorWindow::MouseDragEnd() {
    // Reports an escape once, then forgets it.
    const bool escaped = escaped_;
    escaped_ = false;
    return escaped ? MOUSEDRAGRESULT::ESCAPE : MOUSEDRAGRESULT::FINISHED;
}

void EditorWindow::ScriptDrag(const std::vector<PointerStep>& path, bool escape) {
    path_ = path;
    next_ = 0;
    escape_ = escape;
}

}  // namespace cinema
