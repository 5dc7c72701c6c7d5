// The mesh of the "Sonde" light probe: a round sensor head in the y-z plane with a shallow dome on its +x
// side and a back plate, and a loop bracket below it. A fixed unit shape of 257 points and 264 faces (246
// quads, 18 triangles), closed, scaled by a radius.
#pragma once

#include "model/model_geometry.h"

namespace common_ketra {

inline constexpr int kSondePointCount = 257;
inline constexpr int kSondeFaceCount = 264;

// Every unit point times `radius`; every face as four indices, a triangle with its third index repeated.
MeshData BuildSondeGeometry(double radius);

}  // namespace common_ketra
