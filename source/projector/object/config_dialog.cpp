/*
 * Keeps a list, guarded by a mutex, of the objects for which the configuration dialog was
 * requested; no window is opened here.
 */
#include "projector/object/config_dialog.h"

#include <mutex>

namespace cinema {

namespace {

constexpr std::size_t kKeptRequests = 64;

std::mutex& RequestsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<UInt64>& Requests() {
    static std::vector<UInt64> requests;
    return requests;
}

}  // namespace

bool OpenProjectorConfigDialog(BaseObject* object) {
    const std::lock_guard<std::mutex> lock(RequestsMutex());
    std::vector<UInt64>& requests = Requests();
    // The oldest entry makes room for the new one, so the list never exceeds 64.
    if (requests.size() >= kKeptRequests) requests.erase(requests.begin());
    requests.push_back(object ? object->GetGUID() : 0);
    return true;
}

std::vector<UInt64> ProjectorConfigDialogRequests() {
    const std::lock_guard<std::mutex> lock(RequestsMutex());
    // The copy is made while the lock is held, so callers can read it freely afterwards.
    return Requests();
}

void ClearProjectorConfigDialogRequests() {
    const std::lock_guard<std::mutex> lock(RequestsMutex());
    Requests().clear();
}

}  // namespace cinema
