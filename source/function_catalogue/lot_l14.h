// Lot "L14": the throw-ratio gauge of the viewport and the throw-ratio scale of the attribute page, answered
// by name: whether the ratio may be edited on a surface, whether a lens counts as mounted, the lens coverage,
// the bars' spans and drawing order, what a change or a click on the gauge does, the scale, and the gauge's
// sweep of the shared catalogue. The host-side gauge code runs on scratch parameters where it reads them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

// Raises "generator: no L14 function " + the name for a name it does not answer, "unknown surface: " + the
// text for a surface other than "ViewportGauge" or "AttributeScale", "unknown mode: " + the text, the
// sweep's errors and the JSON library's errors for a missing or mistyped input.
nlohmann::json ParityLotL14(const std::string& function, const nlohmann::json& input);

}  // namespace cinema
