/*
 * Answers questions about a thrown picture, its projection cones and its gate by running the
 * geometry library on JSON inputs. The entry point reads the lens shift once and hands it to the
 * handler whose name matches, trying the table here before the one of lot_l4_lens. Rectangle
 * handlers stay in metres, while the point and corner handlers work in centimetres, place their
 * result in a host cone frame and convert back. Nothing is kept between calls. Several handlers
 * take a detour through host units or a host container so that the arithmetic follows the host's
 * steps.
 */
#include "function_catalogue/lot_l4.h"

#include <array>
#include <cmath>
#include <span>

#include "function_catalogue/lot_l4_lens.h"
#include "host/container.h"
#include "host_frames.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "math/projected_rect.h"
#include "math/projection_cone.h"
#include "projector/cones/cone_json.h"
#include "projector/object/screen_drawing.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

using common_ketra::ConeOptics;
using common_ketra::ProjectedRect;
using common_ketra::Vector3D;
using nlohmann::json;

constexpr double kCmPerMetre = 100.0;
// Multiplying by this is not an exact inverse of multiplying by 100, since 0.01 has no exact
// binary form. Replacing it with a division can change the last digit of an answer.
constexpr double kMetresPerCm = 0.01;
// The fits of the projection light and gate.
constexpr double kConeMargin = 1.02;
// Both cone fits get this value and the margin above, so the tilted and untilted answers rest on
// the same limits.
constexpr double kConeCap = 11.43;
// Fixed here, whereas the collar's clearance comes from the input.
constexpr double kCollarWidening = 1.1;
// The gate clearance, centimetres.
constexpr double kGateClearanceCm = 5.0;

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// "throw_ratio", "aspect" and "screen_width" (times `scale`) with the lens shift.
ConeOptics ReadOptics(const json& in, const LensShiftPair& shift, double scale) {
    // Only the screen width is a length, so only it is scaled; the ratios and shifts stay as they
    // are. A width of 4 with scale 100 becomes 400, and the caller must then scale its distance by
    // 100 too, or the two no longer share a unit.
    ConeOptics optics;
    optics.throw_ratio = Number(in, "throw_ratio");
    optics.aspect = Number(in, "aspect");
    optics.screen_width = Number(in, "screen_width") * scale;
    optics.shift_h = shift.h;
    optics.shift_v = shift.v;
    return optics;
}

json RectJson(const ProjectedRect& r) {
    return WriteProjectedRectJson(r.cx, r.cy, r.half_w, r.half_h, r.distance);
}

// A point of the picture's local frame (cm: x right, y up, the picture at negative z) placed in the host's
// cone frame and answered in the library's frame and metres.
json PlacedPointJson(const ConeFrame& frame, const Vector3D& local) {
    // The local x runs against the frame's right vector, hence the minus sign. For a local point
    // (10, 5, -300) the result is apex - 10 * right + 5 * up - 300 * forward, so the picture lies
    // on the side that frame.forward points away from.
    const Vector3D placed = frame.apex - local.x * frame.right + local.y * frame.up + local.z * frame.forward;
    return WriteVec3Json(ToKetraPoint(AsHostVector(placed)));
}

json ProjectedRectAtAnswer(const json& in, const LensShiftPair& shift) {
    // Scale 1 keeps the width in metres, matching the distance, which is passed on unscaled.
    const ConeOptics optics = ReadOptics(in, shift, 1.0);
    return RectJson(common_ketra::ProjectedRectAt(optics, Number(in, "distance")));
}

json ProjectedScreenAtAnswer(const json& in, const LensShiftPair& shift) {
    const ConeOptics optics = ReadOptics(in, shift, 1.0);
    return RectJson(common_ketra::ProjectedScreenAt(optics, Number(in, "distance")));
}

json LensChangeFramesAnswer(const json& in, const LensShiftPair& shift) {
    const ConeOptics optics = ReadOptics(in, shift, 1.0);
    const double distance = Number(in, "distance");
    const bool hold_distance = in.at("hold_distance").get<bool>();
    const double tr_max = Number(in, "tr_max");
    const double tr_min = Number(in, "tr_min");
    // The library takes the minimum ratio before the maximum, the reverse of the reading order
    // above. The answer keeps the order of the two frames as returned.
    const std::array<ProjectedRect, 2> frames =
        common_ketra::LensChangeFrames(optics, tr_min, tr_max, hold_distance, distance);
    return json::array({RectJson(frames[0]), RectJson(frames[1])});
}

json ImagePointAnswer(const json& in, const LensShiftPair& shift) {
    const ConeFrame frame = ReadConeFrameJson(in);
    const ConeOptics optics = ReadOptics(in, shift, kCmPerMetre);
    const double distance = Number(in, "distance") * kCmPerMetre;
    const double v = Number(in, "v");
    const double u = Number(in, "u");
    // The point is computed in a plain frame with its apex at the origin, right along +x, up along
    // +y and forward along -z. That is the local frame PlacedPointJson expects; passing the real
    // frame here would place the point twice.
    const Vector3D local = common_ketra::ImagePoint({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
                                                    {0.0, 0.0, -1.0}, optics, distance, u, v);
    return PlacedPointJson(frame, local);
}

json ProjectedCornersAnswer(const json& in, const LensShiftPair& shift) {
    const ConeFrame frame = ReadConeFrameJson(in);
    const ConeOptics optics = ReadOptics(in, shift, kCmPerMetre);
    // Width and distance are both in centimetres here, so the corners come out in the unit of the
    // cone frame's placement.
    const double distance = Number(in, "distance") * kCmPerMetre;
    json corners = json::array();
    for (const Vector3D& corner :
         common_ketra::ProjectedCorners(common_ketra::ProjectedRectAt(optics, distance))) {
        corners.push_back(PlacedPointJson(frame, corner));
    }
    return corners;
}

// The shift the optics see: the stored shift plus the lens-centre offset, summed as the projector's cone
// sums them, through a scratch parameter container.
json PhysicalShiftAnswer(const json& in, const LensShiftPair&) {
    // This handler ignores the shift read by the entry point and takes "stored_h" and "stored_v"
    // instead. The offsets are set before they are read back, so the 0.0 defaults below do not
    // come into play. With stored_h 0.25 and center_lens_x 0.125, h is 0.375.
    BaseContainer container;
    container.SetFloat(kProjectorLensCentreX, Number(in, "center_lens_x"));
    container.SetFloat(kProjectorLensCentreY, Number(in, "center_lens_y"));
    const double stored_v = Number(in, "stored_v");
    const double stored_h = Number(in, "stored_h");
    return {{"h", stored_h + container.GetFloat(kProjectorLensCentreX, 0.0)},
            {"v", stored_v + container.GetFloat(kProjectorLensCentreY, 0.0)}};
}

// x negated into and out of the projector's drawing frame, where the host side negates it again.
Vector MirroredVector(const json& value) {
    Vector v;
    ReadVec3Json(value, v);
    // Applying the negation twice restores the vector, so the same step serves both directions.
    return Vector(-v.x, v.y, v.z);
}

json StackUnitConeAnswer(const json& in, const LensShiftPair& shift) {
    const json& shared_value = in.at("shared_corners");
    std::array<Vector, 4> shared;
    // Four corners are required: a shorter array raises from at(), and entries past the fourth are
    // ignored.
    for (std::size_t i = 0; i < shared.size(); ++i) shared[i] = MirroredVector(shared_value.at(i));
    const bool falls_short = in.at("falls_short").get<bool>();
    const double plane_distance = Number(in, "plane_distance");
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    const Vector apex = MirroredVector(in.at("apex_local"));
    const std::array<Vector, 4> unit = StackUnitConeOnObject(apex, shift.h, shift.v, throw_ratio, aspect,
                                                             plane_distance, shared, falls_short);
    json corners = json::array();
    bool differs = false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        // Only the written copy has its x negated back. The comparison below uses the mirrored
        // values on both sides, so the mirroring cannot cause a difference.
        corners.push_back(WriteVec3Json(Vector(-unit[i].x, unit[i].y, unit[i].z)));
        // Exact, so that a NaN counts as a difference.
        differs = differs || !(unit[i].x == shared[i].x) || !(unit[i].y == shared[i].y) ||
                  !(unit[i].z == shared[i].z);
    }
    // A unit that does not fall short reaches in any case. One that does counts as reaching only
    // if some coordinate of its corners moved: four corners equal to the shared ones give false, a
    // single changed coordinate gives true.
    const bool reaches = !in.at("falls_short").get<bool>() || differs;
    return {{"corners", std::move(corners)}, {"reaches", reaches}};
}

json FitTiltedProjectionConeAnswer(const json& in, const LensShiftPair& shift) {
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    // The margin and cap are the constants above, not inputs. The resulting vectors are written as
    // the library gives them, without a host conversion.
    const common_ketra::TiltedCone cone =
        common_ketra::FitTiltedProjectionCone(throw_ratio, aspect, shift.h, shift.v, kConeMargin, kConeCap);
    return {{"axis", WriteVec3Json(cone.axis)},
            {"max_u", cone.max_u},
            {"max_v", cone.max_v},
            {"tilt_x", WriteVec3Json(cone.tilt_x)},
            {"tilt_y", WriteVec3Json(cone.tilt_y)},
            {"tilt_z", WriteVec3Json(cone.tilt_z)}};
}

json ProjectionGateScaleAnswer(const json& in, const LensShiftPair& shift) {
    const double clearance = Number(in, "clearance");
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    // The answer is a bare number, not an object. The clearance is passed on in the unit of the
    // input.
    return common_ketra::ProjectionGateScale(throw_ratio, aspect, shift.h, shift.v, clearance);
}

json CollarCornersAnswer(const json& in, const LensShiftPair& shift) {
    const double clearance = Number(in, "clearance");
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    const common_ketra::CollarCornerSet collar =
        common_ketra::CollarCorners(throw_ratio, aspect, shift.h, shift.v, clearance, kCollarWidening);
    // A collar that cannot be formed is answered as JSON null, not as an error or an empty array,
    // and its corners are not read.
    if (!collar.ok) return nullptr;
    json corners = json::array();
    for (const Vector3D& corner : collar.corners) corners.push_back(WriteVec3Json(corner));
    return corners;
}

json FitUntiltedConeTangentAnswer(const json& in, const LensShiftPair& shift) {
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    // Takes the same inputs and limits as the tilted fit but answers a single tangent, as a bare
    // number.
    return common_ketra::FitUntiltedConeTangent(throw_ratio, aspect, shift.h, shift.v, kConeMargin, kConeCap);
}

json UntiltedGoboWindowAnswer(const json& in, const LensShiftPair& shift) {
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    const common_ketra::GoboSquare gobo =
        common_ketra::UntiltedGoboWindow(throw_ratio, aspect, shift.h, shift.v);
    return {{"cone_tangent", gobo.cone_tangent}, {"side", gobo.side}, {"u0", gobo.u0}, {"v0", gobo.v0}};
}

json OpenBoxCacheScaleAnswer(const json& in, const LensShiftPair&) {
    // The clearance is the fixed constant in centimetres, so the result is brought back to metres
    // here. Only "throw_ratio" is read from the input.
    return common_ketra::OpenBoxCacheScale(Number(in, "throw_ratio"), kGateClearanceCm) * kMetresPerCm;
}

// The reach and the clearance pass through the host's centimetres.
json ShadowGateClearanceForAnswer(const json& in, const LensShiftPair&) {
    const double reach_cm = Number(in, "scene_reach") * kCmPerMetre;
    // The library function is given metres, so the reach is scaled up and down again before the
    // call and the clearance after it. The factors cancel on paper, but each multiplication
    // rounds; removing a pair may change the last digit.
    const double clearance_cm = common_ketra::ShadowGateClearanceFor(reach_cm * kMetresPerCm) * kCmPerMetre;
    return clearance_cm * kMetresPerCm;
}

// A new function needs a handler and an entry here. The first match wins, and this table is
// searched before the lens table, so a name present in both would be answered from here.
constexpr L4Function kL4Functions[] = {
    {"ImagePoint", ImagePointAnswer},
    {"PhysicalShift", PhysicalShiftAnswer},
    {"ProjectedRectAt", ProjectedRectAtAnswer},
    {"ProjectedCorners", ProjectedCornersAnswer},
    {"LensChangeFrames", LensChangeFramesAnswer},
    {"ProjectedScreenAt", ProjectedScreenAtAnswer},
    {"StackUnitCone", StackUnitConeAnswer},
    {"FitTiltedProjectionCone", FitTiltedProjectionConeAnswer},
    {"ProjectionGateScale", ProjectionGateScaleAnswer},
    {"CollarCorners", CollarCornersAnswer},
    {"FitUntiltedConeTangent", FitUntiltedConeTangentAnswer},
    {"UntiltedGoboWindow", UntiltedGoboWindowAnswer},
    {"OpenBoxCacheScale", OpenBoxCacheScaleAnswer},
    {"ShadowGateClearanceFor", ShadowGateClearanceForAnswer},
};

}  // namespace

json ParityLotL4(const std::string& function, const json& input) {
    // Read first, so that an input that is no object raises the value() type error whatever the name.
    const LensShiftPair shift{input.value("shift_h", 0.0), input.value("shift_v", 0.0)};
    // The match is exact and case-sensitive. The shift is passed to every handler, including those
    // that leave it unnamed because they do not use it.
    for (const L4Function& entry : kL4Functions) {
        if (function == entry.name) return entry.answer(input, shift);
    }
    // Names not found above go to the lens table, and this last lookup is the one that raises for
    // an unknown name. It must therefore stay after the loop.
    return EntryByName(L4LensFunctions(), function, kUnknownFunctionRefusal).answer(input, shift);
}

}  // namespace cinema
