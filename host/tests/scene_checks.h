// What must hold for any text given to the scene-file reader: it answers without crashing or throwing; a
// refusal carries a message; an accepted text writes, and what it writes reads back and writes the same.
#pragma once

#include <string>
#include <string_view>

#include "host/scene_file.h"

namespace cinema::scene_checks {

// Empty when every property holds, else what failed. `message` receives the refusal, empty when accepted.
inline std::string SceneTextFault(std::string_view text, std::string* message = nullptr) {
    String error;
    const auto doc = ReadSceneText(text, &error);
    if (message) *message = error.Utf8();
    if (!doc) return error.IsEmpty() ? "refused without a message" : "";
    std::string written;
    if (!WriteSceneText(*doc, written, &error)) return "accepted, but cannot be written: " + error.Utf8();
    const auto again = ReadSceneText(written, &error);
    if (!again) return "what was written does not read: " + error.Utf8();
    std::string twice;
    if (!WriteSceneText(*again, twice, &error) || twice != written) return "a second round trip differs";
    return "";
}

}  // namespace cinema::scene_checks
