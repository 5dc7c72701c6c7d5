// The body of the scene-file targets: any byte string through the scene-file reader, which must refuse with
// a message or accept, and what it accepts must write and read back unchanged (scene_checks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../host/tests/scene_checks.h"

namespace halyx_fuzz {

inline int CheckSceneTextInput(const uint8_t* data, size_t size) {
    const std::string fault =
        cinema::scene_checks::SceneTextFault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}

}  // namespace halyx_fuzz
