// The engine functions that describe a saved scene file: "Scene" (every top-level projector's handle, draw
// geometry, cone, illuminance probes and lux-meter readings, and the document's lit area) and
// "OcclusionScene" (whether scene geometry blocks the light towards a grid of points per projector). Both
// open the file as a document of their own (SceneDocument) and close it again. Main thread only; errors are
// raised as std::runtime_error and leave the host's documents as they were.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cinema {

nlohmann::json SceneDescription(const std::string& path);
nlohmann::json OcclusionScene(const std::string& path);

}  // namespace cinema
