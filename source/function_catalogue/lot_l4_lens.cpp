/*
 * Answers the part of the lot that concerns a projector's camera, image windows, light source,
 * lens aperture, polygon areas and scene files. Its handlers have the same form as those of
 * lot_l4, which reaches them through the table returned at the end and supplies the lens shift
 * already read. Most unpack numbers and make one library call; the camera handler instead writes
 * to a scratch host camera and reads the values back. Where the host works in centimetres, lengths
 * are converted on the way in and out.
 */
#include "function_catalogue/lot_l4_lens.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "function_catalogue/parity_cases_folder.h"
#include "host/camera.h"
#include "host/object.h"
#include "host_frames.h"
#include "json/host_handles.h"
#include "json/json_int32.h"
#include "json/parity_json.h"
#include "math/lit_area.h"
#include "math/projector_camera.h"
#include "projector/assembly/gate_box.h"
#include "projector/cones/cone_json.h"
#include "projector/illumination/scene_description.h"
#include "projector/object/lookups.h"

namespace cinema {

namespace {

using common_ketra::ImageWindow;
using nlohmann::json;

constexpr double kCmPerMetre = 100.0;
constexpr double kMetresPerCm = 0.01;
// Fixed for the cull window and not an input, so a case cannot vary it.
constexpr double kCullMargin = 0.02;

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

json ImageWindowJson(const ImageWindow& w) {
    return {{"x0", w.x0},
            {"x1", w.x1},
            {"y0", w.y0},
            {"y1", w.y1},
            {"tan_half_h", w.tan_half_h},
            {"tan_half_v", w.tan_half_v}};
}

// A real parameter of a host object as its parameter access gives it.
double FloatParameter(const BaseObject& object, Int32 id) {
    GeData value;
    object.GetParameter(DescID(id), value);
    return value.GetFloat();
}

// What the host camera keeps of the intrinsics it was given.
json ProjectorCameraIntrinsicsAnswer(const json& in, const LensShiftPair& shift) {
    // The handle holds a scratch camera for the length of this call, and the parameters below must
    // be read while it exists. A failed allocation raises before any input is read.
    const ObjectHandle camera(BaseObject::Alloc(kCameraObjectType));
    if (!camera) throw std::runtime_error("no camera");
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    // The intrinsics have to be applied before the reads below, since the answer is made from the
    // camera's parameters and not from the computed values.
    ApplyCameraIntrinsics(camera.get(),
                          common_ketra::ProjectorCameraIntrinsics(throw_ratio, aspect, shift.h, shift.v));
    // The vertical film offset is negated on reading because the host's sign is opposite to the
    // one answered: a parameter of 0.1 is answered as -0.1. The horizontal offset keeps its sign.
    return {{"focal_mm", FloatParameter(*camera, kCameraFocus)},
            {"sensor_mm", FloatParameter(*camera, kCameraAperture)},
            {"offset_x_widths", FloatParameter(*camera, kCameraFilmOffsetX)},
            {"offset_y_heights", -FloatParameter(*camera, kCameraFilmOffsetY)}};
}

json CameraCullWindowAnswer(const json& in, const LensShiftPair&) {
    // The four fields carry the same names as the answer of ProjectorCameraIntrinsics, so that
    // answer plus an "aspect" can serve as input here. The lens shift is not used, because the
    // offsets are given directly.
    common_ketra::CameraIntrinsics intrinsics;
    intrinsics.sensor_mm = Number(in, "sensor_mm");
    intrinsics.focal_mm = Number(in, "focal_mm");
    intrinsics.offset_x_widths = Number(in, "offset_x_widths");
    intrinsics.offset_y_heights = Number(in, "offset_y_heights");
    const double aspect = Number(in, "aspect");
    return ImageWindowJson(common_ketra::CameraCullWindow(intrinsics, aspect, kCullMargin));
}

json ProjectorImageWindowAnswer(const json& in, const LensShiftPair& shift) {
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    // Gives the same six fields as the cull window, but from the throw ratio and shift directly,
    // with no camera intrinsics or margin in the input.
    return ImageWindowJson(common_ketra::ProjectorImageWindow(throw_ratio, aspect, shift.h, shift.v));
}

json ProjectorSlideMappingAnswer(const json& in, const LensShiftPair& shift) {
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    const common_ketra::SlideMapping m =
        common_ketra::ProjectorSlideMapping(throw_ratio, aspect, shift.h, shift.v);
    return {{"norm_u", m.norm_u}, {"centre_u", m.centre_u}, {"norm_v", m.norm_v}, {"centre_v", m.centre_v}};
}

json RectangleSolidAngleAnswer(const json& in, const LensShiftPair&) {
    const double y1 = Number(in, "y1");
    const double y0 = Number(in, "y0");
    const double x1 = Number(in, "x1");
    const double x0 = Number(in, "x0");
    // The bounds go in as x0, x1, y0, y1, not in the order they were read. Nothing here sorts them
    // or checks that the lower one comes first.
    return common_ketra::RectangleSolidAngle(x0, x1, y0, y1);
}

// The light source of a light-source description, unnamed, through the host's cone.
common_ketra::ProjectorLightSource LightSourceOf(const json& description) {
    return ProjectorLightSourceFromCone(ReadProjectorLightSourceJson(description), std::string());
}

json MakeProjectorLightSourceAnswer(const json& in, const LensShiftPair&) {
    // The whole input is the light-source description here, while the two point handlers below
    // expect it under "source".
    return WriteProjectorLightSourceJson(LightSourceOf(in));
}

json IlluminanceAtPointAnswer(const json& in, const LensShiftPair&) {
    // The point is put in host form because IlluminanceAtPoint is a host-side function; its
    // distance therefore comes back in centimetres and is scaled below, while lux is not.
    const Vector point = FromKetraPoint(ReadVec3JsonValue(in.at("point")));
    const common_ketra::ConeDescription cone = ReadProjectorLightSourceJson(in.at("source"));
    Float lux = 0.0;
    Float distance = 0.0;
    // When no illuminance can be given for the point the answer is JSON null, so the zeros set
    // above are not reported as a measurement.
    if (!IlluminanceAtPoint(cone, point, lux, distance)) return nullptr;
    return {{"lux", lux}, {"distance", distance * kMetresPerCm}};
}

json PixelSizeMmAtPointAnswer(const json& in, const LensShiftPair&) {
    const std::int32_t columns = JsonToInt32(in.at("pixel_columns"));
    // The product runs from left to right, so each coordinate is really scaled up and then down,
    // with the rounding of both steps. Folding the factors into one would drop that. The point
    // stays in the library frame, unlike the one for the illuminance.
    const common_ketra::Vector3D point = ReadVec3JsonValue(in.at("point")) * kCmPerMetre * kMetresPerCm;
    return common_ketra::PixelSizeMmAtPoint(LightSourceOf(in.at("source")), point, columns);
}

// The diameters pass through the host's centimetres on the way in and out.
json LensApertureWidthAnswer(const json& in, const LensShiftPair&) {
    // All four inputs are read before the call, so both diameters must be present whether or not
    // the lens is custom.
    const double db_diameter = Number(in, "db_lens_diameter") * kCmPerMetre;
    const bool has_db_geometry = in.at("has_db_lens_geometry").get<bool>();
    const double custom_diameter = Number(in, "custom_diameter") * kCmPerMetre;
    const bool is_custom = in.at("is_custom").get<bool>();
    // The library function takes and returns metres, hence the conversion around each argument and
    // the result.
    const double width_cm = common_ketra::LensApertureWidth(is_custom, custom_diameter * kMetresPerCm,
                                                            has_db_geometry, db_diameter * kMetresPerCm) *
                            kCmPerMetre;
    return width_cm * kMetresPerCm;
}

// The union's crossings grow with the square of the points, so a case takes at most this many.
constexpr std::size_t kMaxUnionPoints = 4096;

json UnionAreaOfConvexPolygonsAnswer(const json& in, const LensShiftPair&) {
    std::vector<std::vector<common_ketra::Point2D>> polygons;
    // Counts points across all polygons together, not for each one.
    std::size_t count = 0;
    for (const json& polygon : in.at("polys")) {
        // An empty polygon still adds an empty entry to the list. The reference is used only until
        // the next polygon is appended, which may move the entries.
        std::vector<common_ketra::Point2D>& points = polygons.emplace_back();
        for (const json& point : polygon) {
            // The count is raised before the test, so 4096 points pass and the 4097th raises
            // before its coordinates are read. Two polygons of 2048 points are accepted; one more
            // point in either is not.
            if (++count > kMaxUnionPoints) {
                throw std::runtime_error("UnionAreaOfConvexPolygons: more than 4096 points");
            }
            // The first two elements are x and y. A shorter point raises from at(), and further
            // elements are ignored.
            const double x = point.at(0).get<double>();
            const double y = point.at(1).get<double>();
            points.push_back({x, y});
        }
    }
    return common_ketra::UnionAreaOfConvexPolygons(polygons);
}

// The answer names the file as the case does, so that it is the same from any working directory.
json SceneAnswer(const json& in, const LensShiftPair&) {
    const std::string path = in.at("path").get<std::string>();
    // The description is built from the resolved path, and its "path" entry is then set to the
    // path as given.
    json answer = SceneDescription(ParityCasePath(path));
    answer["path"] = path;
    return answer;
}

constexpr L4Function kL4LensFunctions[] = {
    {"ProjectorCameraIntrinsics", ProjectorCameraIntrinsicsAnswer},
    {"CameraCullWindow", CameraCullWindowAnswer},
    {"ProjectorImageWindow", ProjectorImageWindowAnswer},
    {"ProjectorSlideMapping", ProjectorSlideMappingAnswer},
    {"RectangleSolidAngle", RectangleSolidAngleAnswer},
    {"MakeProjectorLightSource", MakeProjectorLightSourceAnswer},
    {"IlluminanceAtPoint", IlluminanceAtPointAnswer},
    {"PixelSizeMmAtPoint", PixelSizeMmAtPointAnswer},
    {"LensApertureWidth", LensApertureWidthAnswer},
    {"UnionAreaOfConvexPolygons", UnionAreaOfConvexPolygonsAnswer},
    {"Scene", SceneAnswer},
};

}  // namespace

std::span<const L4Function> L4LensFunctions() {
    // The span refers to a table with static storage, so it stays valid after the return and
    // nothing is copied.
    return kL4LensFunctions;
}

}  // namespace cinema
