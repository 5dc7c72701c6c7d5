// The per-database cache of parsed 3D model geometries, keyed by model name. Entries are only ever added:
// a returned pointer stays valid as long as the cache lives. A model is loaded outside the lock, once: a
// thread asking for a model that another thread is loading waits for that load instead of parsing it again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/model_geometry.h"

namespace common_ketra {

class Model3DGeometryCache {
public:
    using Loader = std::function<std::unique_ptr<ModelGeometry>(std::string_view name)>;

    // The geometry of the name, loading it with `load` on first use; none for a model that did not load,
    // which is remembered as none.
    const ModelGeometry* Get(std::string_view name, const Loader& load);

    // How many loads ran; each name is loaded at most once.
    int Loads() const { return loads_.load(); }

private:
    struct Entry {
        bool ready = false;
        std::unique_ptr<ModelGeometry> geometry;
    };

    std::mutex lock_;
    std::condition_variable loaded_;
    std::unordered_map<std::string, Entry> entries_;
    std::atomic<int> loads_{0};
};

}  // namespace common_ketra
