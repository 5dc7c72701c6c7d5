#include "db/model_geometry_cache.h"

namespace common_ketra {

const ModelGeometry* Model3DGeometryCache::Get(std::string_view name, const Loader& load) {
    std::unique_lock<std::mutex> guard(lock_);
    const auto [it, inserted] = entries_.try_emplace(std::string(name));
    Entry& entry = it->second;  // map nodes stay put while other entries are added
    if (!inserted) {
        loaded_.wait(guard, [&entry] { return entry.ready; });
        return entry.geometry.get();
    }
    guard.unlock();
    std::unique_ptr<ModelGeometry> geometry;
    try {
        loads_.fetch_add(1);
        geometry = load(name);
    } catch (...) {
        // Remembered as none, so that the waiting threads are released.
        geometry.reset();
    }
    guard.lock();
    entry.geometry = std::move(geometry);
    entry.ready = true;
    guard.unlock();
    loaded_.notify_all();
    return entry.geometry.get();
}

}  // namespace common_ketra
