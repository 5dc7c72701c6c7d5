/*
 * Merges redraw requests from several threads into one main-thread job through a single atomic
 * flag.
 */
#include "projector/object/view_refresh.h"

#include <atomic>

#include "host/draw_pass.h"
#include "host/events.h"
#include "host/jobs.h"

namespace cinema {

namespace {

std::atomic<bool> g_refresh_queued{false};

}  // namespace

void QueueViewRefreshJob() {
    // Test and set in one step: of several threads asking at once, just one posts the job.
    if (g_refresh_queued.exchange(true)) return;
    if (!maxon::ExecuteOnMainThread(&RunViewRefreshJob)) g_refresh_queued.store(false);
}

void RunViewRefreshJob() {
    g_refresh_queued.store(false);
    DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD);
}

bool ViewRefreshQueued() {
    return g_refresh_queued.load();
}

void ClearViewRefreshFlag() {
    g_refresh_queued.store(false);
}

}  // namespace cinema
