// Codes of the host's renderer and of its calls into video posts.
#pragma once

#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseThread;
class Render;
struct VolumeData;

enum class RENDERRESULT : Int32 {
    OK = 0,
    OUTOFMEMORY = 1,
    ASSETMISSING = 2,
    SAVINGFAILED = 5,
    USERBREAK = 6,
    // Nothing to render as asked: no pixels, or a coordinate that is not finite.
    INVALIDSCENE = 20
};

// The moments at which a video post is called, each once opening and once closing (open false).
enum class VIDEOPOSTCALL : Int32 { FRAMESEQUENCE = 1, FRAME = 2, SUBFRAME = 3, RENDER = 4 };

// What a video post asks of the renderer.
enum class VIDEOPOSTINFO : Int32 { NONE = 0, STOREFRAGMENTS = 1 << 1 };
constexpr VIDEOPOSTINFO operator|(VIDEOPOSTINFO a, VIDEOPOSTINFO b) {
    return static_cast<VIDEOPOSTINFO>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
constexpr bool HasFlag(VIDEOPOSTINFO set, VIDEOPOSTINFO flag) {
    return (static_cast<Int32>(set) & static_cast<Int32>(flag)) != 0;
}

// One call of a video post. The error slot holds the render's result so far; a video post that fails sets
// it. Everything it points at stays valid for the call.
struct VideoPostStruct {
    VIDEOPOSTCALL vp = VIDEOPOSTCALL::RENDER;
    bool open = false;
    RENDERRESULT* error = nullptr;
    Render* render = nullptr;
    VolumeData* vd = nullptr;
    BaseDocument* doc = nullptr;
    BaseThread* thread = nullptr;
};

}  // namespace cinema
