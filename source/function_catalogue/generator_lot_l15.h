// The projector generator's side of lot "L15": the image aspect of a pixel matrix, the default matrix of a
// new projector, the flat fields of the default custom projector and the conversions between a custom
// projector preset and the flat fields, all on a scratch "Custom Projector" outside any document, through
// its parameters as loading and saving a preset on a projector does.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// The scratch projector is made before the name is looked at: "cannot allocate a projector" when the host
// makes none (whatever the name). Then "generator: no L15 function " + the name for a name other than
// "ImageAspect", "kDefaultMatrixH", "kDefaultMatrixV", "CustomPresetToFields", "FieldsToCustomPreset" and
// "CustomProjectorDefaults" (matched exactly); "no generator data" for an aspect without generator data; the
// JSON library's errors for a missing or mistyped input. A preset text that does not parse answers null.
nlohmann::json GeneratorLotL15(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
