// Evaluation of a document: the priority list objects add their execution passes to, the flags of a build,
// and ExecutePasses (on BaseDocument), which runs the passes by priority, asks the generators whether they
// are dirty and rebuilds their caches, all on the calling thread.
#pragma once

#include <vector>

#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseObject;
class BaseSceneHook;
class BaseThread;

// Priorities of the host's own evaluation steps; passes with a lower value run first.
inline constexpr Int32 EXECUTIONPRIORITY_INITIAL = 1000;
inline constexpr Int32 EXECUTIONPRIORITY_ANIMATION = 2000;
inline constexpr Int32 EXECUTIONPRIORITY_EXPRESSION = 3000;
inline constexpr Int32 EXECUTIONPRIORITY_DYNAMICS = 4000;
inline constexpr Int32 EXECUTIONPRIORITY_GENERATOR = 5000;  // the caches are built here

enum class EXECUTIONFLAGS : Int32 {
    NONE = 0,
    ANIMATION = 1 << 1,
    EXPRESSION = 1 << 2,
    CACHEBUILDING = 1 << 3
};
enum class EXECUTIONRESULT : Int32 { OK = 0, USERBREAK = 1, OUTOFMEMORY = 2 };

// What a build is for: the editor (none) or a render of the internal or an external renderer. Mask 6 holds
// the two render bits.
enum class BUILDFLAGS : Int32 {
    NONE = 0,
    INTERNALRENDERER = 1 << 1,
    EXTERNALRENDERER = 1 << 2,
    ISOLATION = 1 << 3
};
constexpr BUILDFLAGS operator|(BUILDFLAGS a, BUILDFLAGS b) {
    return static_cast<BUILDFLAGS>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
constexpr Int32 operator&(BUILDFLAGS a, Int32 mask) {
    return static_cast<Int32>(a) & mask;
}
inline constexpr Int32 kBuildFlagsRenderMask = 6;

// The passes objects ask for in one evaluation.
class PriorityList {
public:
    struct Entry {
        BaseObject* object = nullptr;
        Int32 priority = 0;
        EXECUTIONFLAGS flags = EXECUTIONFLAGS::NONE;
        BaseSceneHook* hook = nullptr;  // a scene hook's pass (object null)
    };
    // Asks for the object's (or the scene hook's) Execute at the priority; false without one.
    bool Add(BaseObject* object, Int32 priority, EXECUTIONFLAGS flags);
    bool Add(BaseSceneHook* hook, Int32 priority, EXECUTIONFLAGS flags);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace cinema
