/*
 * Keeps preference containers in one process-wide store behind a mutex. Stored containers are
 * immutable: getters hand out a shared pointer, while an edit copies the container, changes the
 * copy and swaps the pointer, so a reader keeps a consistent snapshot without holding the lock.
 * Setting and editing can be made to fail through a shared counter.
 */
#include "host/world.h"

#include <atomic>
#include <map>
#include <mutex>

#include "failure_injection.h"

namespace cinema {

namespace {

struct WorldState {
    std::mutex lock;
    std::map<Int32, std::shared_ptr<const BaseContainer>> containers;
    std::atomic<int> fail_writes{0};
    Int64 saves = 0;
    // Null after RemoveWorldContainer, until a reset or a clear puts fresh defaults back.
    std::shared_ptr<const BaseContainer> world = FreshWorld();

    static std::shared_ptr<const BaseContainer> FreshWorld() {
        auto bc = std::make_shared<BaseContainer>();
        bc->SetInt32(kWorldViewportLightCeiling, 8);
        bc->SetInt32(kWorldShadowLightCeiling, 8);
        return bc;
    }
};

// Never destroyed: render and detached threads may read preferences while the process exits.
WorldState& State() {
    static WorldState* state = new WorldState();
    return *state;
}

bool TakeWriteFailure(WorldState& s) {
    return detail::TakeInjectedFailure(s.fail_writes);
}

}  // namespace

std::shared_ptr<const BaseContainer> GetWorldPluginData(Int32 id) {
    std::lock_guard<std::mutex> guard(State().lock);
    const auto it = State().containers.find(id);
    return it == State().containers.end() ? nullptr : it->second;
}

bool SetWorldPluginData(Int32 id, const BaseContainer& data) {
    // Copied before the lock is taken, to keep the allocation out of the critical section.
    auto copy = std::make_shared<const BaseContainer>(data);
    std::lock_guard<std::mutex> guard(State().lock);
    if (TakeWriteFailure(State())) return false;
    State().containers[id] = std::move(copy);
    return true;
}

// The edit runs with the lock held, and std::mutex is not recursive: a callback that calls back
// into these functions would deadlock.
bool EditWorldPluginData(Int32 id, const std::function<void(BaseContainer&)>& edit) {
    std::lock_guard<std::mutex> guard(State().lock);
    const auto it = State().containers.find(id);
    // A missing id is tested first, so it uses up no injected failure.
    if (it == State().containers.end() || TakeWriteFailure(State())) return false;
    auto copy = std::make_shared<BaseContainer>(*it->second);
    edit(*copy);
    // Swapped in last: if the edit throws, the stored container stays as it was.
    it->second = std::move(copy);
    return true;
}

bool RemoveWorldPluginData(Int32 id) {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().containers.erase(id) != 0;
}

std::shared_ptr<const BaseContainer> GetWorldContainer() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().world;
}

bool EditWorldContainer(const std::function<void(BaseContainer&)>& edit) {
    std::lock_guard<std::mutex> guard(State().lock);
    // After RemoveWorldContainer there is nothing to edit, and editing does not recreate the
    // container.
    if (!State().world || TakeWriteFailure(State())) return false;
    auto copy = std::make_shared<BaseContainer>(*State().world);
    edit(*copy);
    State().world = std::move(copy);
    return true;
}

void RemoveWorldContainer() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().world.reset();
}

void ResetWorldContainer() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().world = WorldState::FreshWorld();
}

bool SaveWorldPreferences() {
    std::lock_guard<std::mutex> guard(State().lock);
    ++State().saves;
    return true;
}

Int64 WorldPreferencesSaveCount() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().saves;
}

void FailNextWorldWrites(int count) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().fail_writes = count;
}

// Leaves the save count alone, so a caller has to compare counts before and after.
void ClearWorldPluginData() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().containers.clear();
    State().fail_writes = 0;
    State().world = WorldState::FreshWorld();
}

}  // namespace cinema
