// One queued redraw of the active view for the whole process: evaluation threads and the material pass ask
// for it, the main thread redraws.
#pragma once

namespace cinema {

// Queues RunViewRefreshJob on the main thread unless one is queued already; a refused job leaves nothing
// queued, so that a later call tries again.
void QueueViewRefreshJob();
// The job: clears the flag first (a request made while redrawing queues again), then redraws the active
// view without threading.
void RunViewRefreshJob();
// Whether a refresh job is queued.
bool ViewRefreshQueued();
// Tests: forgets a job the host's queue dropped.
void ClearViewRefreshFlag();

}  // namespace cinema
