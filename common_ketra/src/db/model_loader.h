// Reading one 3D model document of the catalogue table `Model3D` into a ModelGeometry: a JSON mesh document
// (materials, meshes, marker nodes) or a procedural preset. Each call opens its own read-only connection.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "model/model_geometry.h"

namespace common_ketra {

inline constexpr std::size_t kMaxModelPoints = 2000000;
inline constexpr std::size_t kMaxModelPolygons = 4000000;
inline constexpr std::int32_t kMaxMaterialSlot = 4095;

// None when the model is missing, unreadable or holds nothing usable (no point and no marker node).
std::unique_ptr<ModelGeometry> LoadModel3DGeometry(const std::filesystem::path& catalogue_path,
                                                   std::string_view model_name);

// The geometry of a model document's text; the loader's parsing step, none as above.
std::unique_ptr<ModelGeometry> ParseModel3DDocument(std::string_view text);

}  // namespace common_ketra
