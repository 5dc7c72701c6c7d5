#include "host/events.h"

#include <atomic>

namespace cinema {

namespace {
std::atomic<Int64> g_events{0};
std::atomic<Int64> g_refreshes{0};
}  // namespace

void EventAdd() {
    ++g_events;
}
void RefreshInterface() {
    ++g_refreshes;
}
Int64 EventAddCount() {
    return g_events;
}
Int64 RefreshInterfaceCount() {
    return g_refreshes;
}

}  // namespace cinema
