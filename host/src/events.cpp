/*
 * Holds the process-wide status text, a spinning flag and running counts of events, refreshes and
 * spins. A mutex guards the text, which is handed out by value, while the flag and counts are
 * atomics read without it.
 */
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

namespace {
std::atomic<bool> g_spinning{false};
std::atomic<Int64> g_spins{0};
}  // namespace

void StatusSetSpin() {
    g_spinning = true;
    ++g_spins;
}

void StatusClear() {
    const std::lock_guard<std::mutex> hold(g_status_lock);
    g_status = String();
    // Readers of the flag take no lock, so one may briefly see empty text with the spin still on.
    g_spinning = false;
}

bool StatusSpinning() {
    return g_spinning.load();
}

Int64 StatusSpinCount() {
    return g_spins.load();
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
