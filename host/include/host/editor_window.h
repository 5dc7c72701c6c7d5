// The window a view sits in, as far as its mouse drags go: a drag loop started at a click reports the
// pointer's movement step by step until the button is released or Escape is pressed. Headless, a test
// scripts the pointer path (and an Escape) that the next drag walks.
#pragma once

#include <vector>

#include "host/container.h"
#include "host/input_events.h"
#include "host/mouse_drag.h"
#include "host/types.h"

namespace cinema {

static_assert(KEY_MLEFT == BFM_INPUT_MOUSELEFT);

class EditorWindow {
public:
    virtual ~EditorWindow() = default;

    // Starts a drag of the button from the window position.
    void MouseDragStart(Int32 button, Float x, Float y, Int32 flags);
    // The next step: CONTINUE with the movement since the previous step (the keyboard qualifier in
    // `channels`, BFM_INPUT_QUALIFIER, when given), else FINISHED (button released) or ESCAPE.
    MOUSEDRAGRESULT MouseDrag(Float* dx, Float* dy, BaseContainer* channels);
    // Ends the drag: ESCAPE when the user pressed Escape, else FINISHED.
    MOUSEDRAGRESULT MouseDragEnd();

    // Host side: the path of the next drag (held steps; a released step ends it) and whether it ends with
    // Escape. Drags started so far.
    void ScriptDrag(const std::vector<PointerStep>& path, bool escape = false);
    Int32 DragStarts() const { return starts_; }

private:
    std::vector<PointerStep> path_;
    std::size_t next_ = 0;
    bool escape_ = false;
    bool escaped_ = false;
    Float x_ = 0.0, y_ = 0.0;
    Int32 starts_ = 0;
};

}  // namespace cinema
