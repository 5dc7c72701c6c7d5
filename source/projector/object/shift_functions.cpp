/*
 * Moves lens-shift zones, stacking settings and rig data from JSON into generators, records and
 * containers, and asks the library's solvers for the nearest allowed shift and the drag gain.
 * ReadPolygonJson supplies the point lists for both the generator's zone and the record's image
 * circle. The solver calls use the zone and probes held by the generator, so their answers follow
 * whatever was loaded last.
 */
#include "projector/object/shift_functions.h"

#include "json/json_int32.h"
#include "math/rig_shift_solvers.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

using nlohmann::json;

constexpr Float kCmPerMetre = 100.0;
constexpr std::int32_t kGainEdgePixels = 10;
constexpr double kMinimumGain = 0.02;

// The optional key's number, or `fallback` when it is missing (a present key must hold a number).
double OptionalNumber(const json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    // A key that holds null counts as present, so it throws instead of giving the fallback.
    return it == object.end() ? fallback : it->get<double>();
}

}  // namespace

std::vector<common_ketra::Point2D> ReadPolygonJson(const json& value) {
    std::vector<common_ketra::Point2D> points;
    if (value.is_null()) return points;
    // Numbers after the second in an element are ignored; a missing one throws, and no partial
    // list is returned.
    for (const json& element : value) {
        points.push_back({element.at(0).get<double>(), element.at(1).get<double>()});
    }
    return points;
}

json WritePoint2ListJson(const std::vector<common_ketra::Point2D>& points) {
    // Starting from an explicit array makes an empty list come out as [] rather than null.
    json list = json::array();
    for (const common_ketra::Point2D& p : points) list.push_back(json::array({p.x, p.y}));
    return list;
}

void LoadImageCircleJson(ProjectorGenerator& generator, const json& circle, const json& probes) {
    // The circle's values are all read before the generator is touched, so a malformed circle
    // leaves its zone as it was.
    std::vector<common_ketra::Point2D> outline = ReadPolygonJson(circle.at("polygon"));
    const double scale = OptionalNumber(circle, "matrix_width", 1.0);
    const double aspect = OptionalNumber(circle, "aspect", 1.0);
    generator.SetShiftZone(outline, scale, aspect);
    generator.shift_zone_probes = ReadPolygonJson(probes);
}

common_ketra::Point2D HoldShiftNearestOnObject(const ProjectorGenerator& generator, Float wanted_h,
                                               Float wanted_v) {
    // The search starts from the shifts held in drag_state, so these must be set before a drag
    // asks for a position.
    return common_ketra::HoldShiftNearest(wanted_h, wanted_v, generator.drag_state.shift_start_h,
                                          generator.drag_state.shift_start_v, generator.ShiftZonePolygon(),
                                          generator.shift_zone_probes, true);
}

Float ProjectorGenerator::ShiftDragGain(Float pixels_per_raw_unit) const {
    return common_ketra::ShiftDragGain(ShiftZonePolygon(), shift_zone_probes, pixels_per_raw_unit,
                                       kGainEdgePixels, kMinimumGain);
}

// Unlike LoadImageCircleJson, this does not read "matrix_width"; the points are stored with their
// JSON values.
Float ReadImageCircleJson(const json& circle, ResolvedProjector& record) {
    record.from_database = true;
    record.image_circle_points = ReadPolygonJson(circle.at("polygon"));
    record.aspect = OptionalNumber(circle, "aspect", 1.0);
    return record.aspect;
}

StackFrameInfo ReadStackSettingsJson(const json& frame) {
    StackFrameInfo info;
    info.stacked = frame.value("enabled", false);
    info.units = JsonInt32Value(frame, "units", 1);
    info.units_cross = JsonInt32Value(frame, "units_cross", 1);
    info.pitch = kCmPerMetre * OptionalNumber(frame, "pitch", 0.0);
    info.cross_pitch = kCmPerMetre * OptionalNumber(frame, "cross_pitch", 0.0);
    // The JSON gives a single cross pitch, so it is also the minimum: 0.6 m sets both to 60.
    info.cross_pitch_min = info.cross_pitch;
    info.pitch_source = common_ketra::kPitchBodyHeight;
    info.model_max = 0;
    info.has_frame = false;
    info.frame_is_custom = false;
    info.frame_max_table = -1;
    info.frame_max_ceiling = -1;
    info.lumens_factor = 1.0;
    return info;
}

Float ApplyRigJsonToObject(const json& rig, const json& frame, BaseContainer& container,
                           ResolvedProjector& record) {
    container.SetInt32(kProjectorKind, kCatalogueProjector);
    container.SetBool(kStackEnabled, frame.value("enabled", false));
    container.SetInt32(kStackUnits, JsonInt32Value(frame, "units", 1));
    container.SetInt32(kStackUnitsCross, JsonInt32Value(frame, "units_cross", 1));
    record.from_database = true;
    // The record keeps this pitch in the unit of the JSON, while the body width below is converted
    // to centimetres.
    record.stack_height = OptionalNumber(frame, "pitch", 0.0);
    record.body_size.x = kCmPerMetre * OptionalNumber(frame, "cross_pitch", 0.0);
    container.SetFloat(kProjectorScreenWidth, kCmPerMetre * rig.at("screen_width").get<double>());
    container.SetFloat(kProjectorShiftH, rig.at("h").get<double>());
    container.SetFloat(kProjectorShiftV, rig.at("v").get<double>());
    // Two elements are read, so [0.5, 1.2] is stored as (50, 120, 0).
    const json& origin = rig.at("applied_origin");
    container.SetVector(kStackAppliedOrigin, Vector(kCmPerMetre * origin.at(0).get<double>(),
                                                    kCmPerMetre * origin.at(1).get<double>(), 0.0));
    return ReadImageCircleJson(rig.at("image_circle"), record);
}

Vector ReadVec3CmJson(const json& array) {
    // Read from the last element, so that a short array names its missing element first.
    const double z = array.at(2).get<double>();
    const double y = array.at(1).get<double>();
    const double x = array.at(0).get<double>();
    // Separate statements fix the reading order, which constructor arguments in parentheses would
    // leave open. [1, 2, 0.5] gives (100, 200, 50).
    return Vector(kCmPerMetre * x, kCmPerMetre * y, kCmPerMetre * z);
}

}  // namespace cinema
