#include "host/events.h"

#include <atomic>

namespace cinema {

namespace {
std::atomic<Int64> g_events{0};
std::atomic<Int64> g_refreshes{0};
std::atomic<Int64> g_draws{0};
std::atomic<Int32> g_draw_flags{0};
}  // namespace

void EventAdd() {
    ++g_events;
}
void RefreshInterface() {
    ++g_refreshes;
}
void DrawViews(Int32 flags) {
    g_draw_flags = flags;
    ++g_draws;
}
Int64 DrawViewsCount() {
    return g_draws;
}
Int32 LastDrawViewsFlags() {
    return g_draw_flags;
}
Int64 EventAddCount() {
    return g_events;
}
Int64 RefreshInterfaceCount() {
    return g_refreshes;
}

}  // namespace cinema
