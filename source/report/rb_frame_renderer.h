// One frame picture of the report: the user's scene rendered on a copy of the document through the camera
// that a frame's source key names ("top", "view", "cam:" or "proj:" and 16 hexadecimal digits), with
// projectors switched off or their slides changed on the copy for solo, test-pattern and content frames.
// A render is stopped once it exceeds its time budget. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/document.h"
#include "host/object.h"
#include "host/thread.h"

namespace cinema {

// The thread object the renderer polls: never started; its break test is true once the budget is above 0
// and the wall clock has run past it since the start.
class RbRenderBreak : public BaseThread {
public:
    RbRenderBreak(double budget_ms, double start_ms) : budget_ms_(budget_ms), start_ms_(start_ms) {}
    ~RbRenderBreak() override = default;
    bool TestBreak() override;
    void Main() override {}
    const char* GetThreadName() override { return "Installation report render"; }

private:
    double budget_ms_;  // 0 or less: no limit
    double start_ms_;
};

// The picture (width x height, 24 bits, owned by the caller), or null with the reason in `message`.
// `quality` 0 is Viewport, 1 Realistic; `budget_s` 0 is no limit; `engine_override` -1 is none; a
// `solo_key` that is not empty is the only projector that stays on. The user's document is not changed.
BaseBitmap* RbRenderFrame(BaseDocument* document, const std::string& source_key, Int32 width, Int32 height,
                          Int32 quality, const std::vector<std::string>& pattern_keys, std::string& message,
                          double budget_s, Int32 engine_override, const std::string& solo_key,
                          const std::vector<std::string>& content_keys);

// The text of the last top view computed in this process; empty until the first.
std::string RbLastTopViewLog();
// Empties the top-view log (tests).
void RbResetTopViewLogForTesting();

// The first object, depth first in pre-order from `first` through its siblings, whose key
// (RbObjectKey(ObjectGuidHash)) equals `digits`; null when none.
BaseObject* RbFindObjectByKey(BaseObject* first, const std::string& digits);
// Extends the world box by the bounding boxes of the geometry from `first` (its siblings and all children);
// lights, cameras, null objects and other non-geometry types add nothing. `found` is set by the first box.
void RbSceneBounds(BaseObject* first, Vector& min, Vector& max, bool& found);
// "(x, y, z)" with each component written with 0 decimals.
std::string RbFormatVector(const Vector& v);

}  // namespace cinema
