#include "host/events.h"

#include <atomic>
#include <mutex>

namespace cinema {

namespace {
std::atomic<Int64> g_events{0};
std::atomic<Int64> g_refreshes{0};
std::mutex g_status_lock;
String g_status;
}  // namespace

void StatusSetText(const String& text) {
    const std::lock_guard<std::mutex> hold(g_status_lock);
    g_status = text;
}

String StatusText() {
    const std::lock_guard<std::mutex> hold(g_status_lock);
    return g_status;
}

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
