/*
 * Redraws the active document's views, either the active one alone or all of them in index order,
 * and logs the flags of each request so that a caller can check afterwards what was asked for.
 */
#include <mutex>

#include "host/base_draw.h"
#include "host/document.h"
#include "host/events.h"

namespace cinema {

namespace {

struct DrawViewsLog {
    std::mutex lock;
    std::vector<Int32> calls;
};

DrawViewsLog& Log() {
    static DrawViewsLog* log = new DrawViewsLog();
    return *log;
}

}  // namespace

bool DrawViews(Int32 flags) {
    {
        // The lock covers only the log entry, so code run by the drawing may request another
        // redraw.
        std::lock_guard<std::mutex> guard(Log().lock);
        Log().calls.push_back(flags);
    }
    BaseDocument* doc = GetActiveDocument();
    if (!doc) return false;
    if (flags & DRAWFLAGS_ONLY_ACTIVE_VIEW) {
        DrawView(doc, doc->GetActiveBaseDraw());
        return true;
    }
    for (Int32 i = 0; i < doc->GetBaseDrawCount(); ++i) DrawView(doc, doc->GetBaseDraw(i));
    return true;
}

std::vector<Int32> DrawViewsCalls() {
    std::lock_guard<std::mutex> guard(Log().lock);
    return Log().calls;
}

void ResetDrawViewsCalls() {
    std::lock_guard<std::mutex> guard(Log().lock);
    Log().calls.clear();
}

}  // namespace cinema
