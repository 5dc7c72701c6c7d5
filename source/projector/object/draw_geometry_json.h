// The JSON forms of the projector's draw geometry: a quad of four points (the generator's whole geometry is
// ProjectorGenerator::WriteDrawGeometryJson).
#pragma once

#include <array>

#include <nlohmann/json.hpp>

#include "host/types.h"

namespace cinema {

// The four points, in the order given, each as [x, y, z].
nlohmann::json WriteQuadJson(const Vector& a, const Vector& b, const Vector& c, const Vector& d);
nlohmann::json WriteQuadJson(const std::array<Vector, 4>& quad);

}  // namespace cinema
