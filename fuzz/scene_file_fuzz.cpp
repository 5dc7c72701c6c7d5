// Any byte string as a scene file with the host's own node types only: the reader must not crash, throw or
// allocate without bound, must refuse with a message, and what it accepts must write and read back
// unchanged.
#include "scene_text_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return halyx_fuzz::CheckSceneTextInput(data, size);
}
