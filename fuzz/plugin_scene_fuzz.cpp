// Any byte string as a scene file with every plugin of the module registered, so that the plugins' own
// readers run: the node data of a "Custom Projector" and the other objects, and the custom data of the
// attribute-manager types. The reader must refuse with a message or accept, and what it accepts must write
// and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../host/tests/scene_checks.h"
#include "plugin_fuzz_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halyx_fuzz::StartPluginOnce();
    const std::string fault =
        cinema::scene_checks::SceneTextFault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
