// Any byte string as a scene file with every plugin of the module registered, so that the plugins' own
// readers run: the node data of a "Custom Projector" and the other objects, and the custom data of the
// attribute-manager types. The properties are those of the host's scene-file target.
#include "plugin_fuzz_start.h"
#include "scene_text_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halyx_fuzz::StartPluginOnce();
    return halyx_fuzz::CheckSceneTextInput(data, size);
}
