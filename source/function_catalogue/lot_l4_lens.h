// The functions of lot "L4" about what sits at a projector's lens: the camera that looks through it (its
// intrinsics on a scratch host camera, culling window, image window and slide mapping), its light source with
// the illuminance and pixel size it gives at a point and its aperture width, the solid angle of a
// tangent-space rectangle, the area of a union of convex polygons and the description of a saved scene.
#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cinema {

// The projector's lens shift in image widths, as lot "L4" reads it before it matches a name.
struct LensShiftPair {
    double h = 0.0;
    double v = 0.0;
};

// One function of lot "L4": it answers the input, given the lens shift the lot read.
struct L4Function {
    std::string_view name;
    nlohmann::json (*answer)(const nlohmann::json& input, const LensShiftPair& shift);
};

// "ProjectorCameraIntrinsics", "CameraCullWindow", "ProjectorImageWindow", "ProjectorSlideMapping",
// "RectangleSolidAngle", "MakeProjectorLightSource", "IlluminanceAtPoint", "PixelSizeMmAtPoint",
// "LensApertureWidth", "UnionAreaOfConvexPolygons" and "Scene". They raise "no camera" when the host refuses
// the scratch camera, "UnionAreaOfConvexPolygons: more than 4096 points" for a larger union, "cannot load " +
// the path for a scene file that does not load (a relative path is taken from the cases file's folder), the
// vector readers' errors and the JSON library's errors for a missing or mistyped input.
std::span<const L4Function> L4LensFunctions();

}  // namespace cinema
