/*
 * Runs the projector's aim, occlusion and gate-box code on JSON inputs. ParityLotL18 finds the
 * handler in kL18Functions. Handlers that call host code convert points and directions on the way
 * in with HostPoint and HostDirection and convert results back before writing them. The remaining
 * ones pass keys, guards or flags straight to a library rule. Host objects and records are made
 * for one call and dropped at its end.
 */
#include "function_catalogue/lot_l18.h"

#include <cmath>
#include <span>
#include <stdexcept>

#include "function_catalogue/parity_cases_folder.h"
#include "function_catalogue/scratch_record.h"
#include "host_frames.h"
#include "json/host_handles.h"
#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "math/aim_geometry.h"
#include "projector/assembly/gate_box.h"
#include "projector/assembly/generator_objects.h"
#include "projector/cones/cone_json.h"
#include "projector/illumination/occlusion_cache.h"
#include "projector/illumination/scene_description.h"
#include "projector/object/aim.h"
#include "projector/record/resolved_projector.h"

namespace cinema {

namespace {

using common_ketra::Vector3D;
using nlohmann::json;

constexpr double kCmPerMetre = 100.0;
constexpr double kMetresPerCm = 0.01;
// Squared tolerances of the build key: square centimetres and unit directions.
constexpr double kBuildKeyPositionTolerance = 1e-6;
// As a squared value this allows directions to differ by a length of 1e-5; the position tolerance
// above allows 0.001 cm in the same way.
constexpr double kBuildKeyDirectionTolerance = 1e-10;
constexpr double kGateClearanceCm = 5.0;
// The clearance is compared with this slack so that floating-point rounding in the JSON number
// does not cause a refusal.
constexpr double kGateClearanceSlack = 1e-12;

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

Vector3D Vec(const json& in, const char* key) {
    return ReadVec3JsonValue(in.at(key));
}

// A library position in metres as a host position in centimetres, and a direction as a host direction.
Vector HostPoint(const json& in, const char* key) {
    // Points and directions need separate helpers: a point changes unit as well as axes, whereas a
    // direction must keep its length.
    return FromKetraPoint(Vec(in, key));
}

Vector HostDirection(const json& in, const char* key) {
    return FromKetraDir(Vec(in, key));
}

json ChooseAxisHoldAnswer(const json& in) {
    const common_ketra::AxisHoldGuards guards = ReadAxisHoldGuards(in.at("guards"));
    return {{"path", common_ketra::AxisHoldModeName(common_ketra::ChooseAxisHold(guards))}};
}

// The position in centimetres and the direction as given, axes unchanged.
common_ketra::AxisHoldBuildKey ReadBuildKey(const json& key) {
    common_ketra::AxisHoldBuildKey k;
    // The pivot is scaled because the position tolerance is in square centimetres: a move of
    // 0.0001 m counts as 0.01 cm, or 1e-4 squared, which is above 1e-6.
    k.pivot = Vec(key, "base_pivot") * kCmPerMetre;
    k.direction = Vec(key, "proj_dir");
    return k;
}

json BuildKeyChangedAnswer(const json& in) {
    const common_ketra::AxisHoldBuildKey before = ReadBuildKey(in.at("before"));
    const common_ketra::AxisHoldBuildKey after = ReadBuildKey(in.at("after"));
    // The position tolerance goes before the direction tolerance. They are plain numbers, so
    // nothing would flag a swap.
    return {{"changed", common_ketra::BuildKeyChanged(before, after, kBuildKeyPositionTolerance,
                                                      kBuildKeyDirectionTolerance)}};
}

// A member that is present and not null.
const json* Given(const json& in, const char* key) {
    // The pointer refers into the input, so it is valid only as long as that JSON value lives and
    // is not changed.
    const auto it = in.find(key);
    return it == in.end() || it->is_null() ? nullptr : &*it;
}

json MakeAxisHoldBuildKeyAnswer(const json& in) {
    ScratchRecord scratch;
    ResolvedProjector& record = scratch.record;
    record.from_database = true;
    record.body_bottom_point = HostPoint(in, "base_pivot");
    // The value and its valid flag are set together. When the key is absent or null the flag is
    // left alone, which keeps a missing shift distinct from a shift of zero.
    if (const json* shift = Given(in, "mesh_shift")) {
        record.mesh_shift = FromKetraPoint(ReadVec3JsonValue(*shift));
        record.mesh_shift_valid = true;
    }
    if (const json* direction = Given(in, "proj_dir")) {
        record.proj_dir = FromKetraDir(ReadVec3JsonValue(*direction));
        record.proj_dir_valid = true;
    }
    // The key is built from the record by the host code, so the optional fields must be in place
    // by now.
    const HostBuildKey key = BuildKeyOfRecord(record);
    return WriteAxisHoldBuildKeyJson(key.pivot, key.direction);
}

json SlideLensAnchorOnBuildChangeAnswer(const json& in) {
    const json& aim_world = in.at("aim_world");
    const Vector forward = HostDirection(aim_world, "forward");
    const Vector right = HostDirection(aim_world, "right");
    const Vector up = HostDirection(aim_world, "up");
    // The frame sits at the origin, with its axes made from right negated, up as given and forward
    // negated. A host forward of (0, 0, 1) therefore gives a third axis of (0, 0, -1).
    const Matrix aim(Vector(), -right, up, -forward);
    const json& before = in.at("before");
    const Vector before_pivot = HostPoint(before, "base_pivot");
    const Vector before_direction = HostDirection(before, "proj_dir");
    const json& after = in.at("after");
    const Vector after_pivot = HostPoint(after, "base_pivot");
    const Vector after_direction = HostDirection(after, "proj_dir");
    // The anchor is both input and output: the call receives the old position and may move it. The
    // axis and the two distances are outputs that start at zero.
    Vector anchor = HostPoint(in, "lens_anchor_world");
    Vector axis;
    double along = 0.0;
    double across = 0.0;
    // Each direction goes before its pivot here, although the pivots are read first. Both have the
    // same type, so the compiler would accept them swapped.
    const bool slid = SlideLensAnchorInHostFrames(Matrix(), aim, before_direction, before_pivot,
                                                  after_direction, after_pivot, anchor, axis, along, across);
    // The values are answered even when nothing slid, so a reader has to look at "slid" to tell
    // the two cases apart.
    return {{"lens_world", WriteVec3Json(ToKetraPoint(anchor))},
            {"axis_dir", WriteVec3Json(ToKetraDir(axis))},
            {"along", along * kMetresPerCm},
            {"across_left_to_body", across * kMetresPerCm},
            {"slid", slid}};
}

json OcclusionSegmentAnswer(const json& in) {
    const Vector from = HostPoint(in, "from_point");
    const Vector to = HostPoint(in, "to_point");
    const common_ketra::Segment segment = OcclusionSegment(from, to);
    json blocks = json::array();
    // Hit distances are optional; without them "blocks" is an empty array. Each one is converted
    // to centimetres to match the host points.
    for (const json& distance : in.value("hit_distances", json::array())) {
        blocks.push_back(OcclusionSegmentBlocked(from, to, distance.get<double>() * kCmPerMetre));
    }
    // The segment was built from host points, so its vectors and lengths are still in centimetres
    // and host axes. A length of 250 is answered as 2.5.
    return {{"test", segment.valid},
            {"origin", WriteVec3Json(ToKetraPoint(AsHostVector(segment.origin)))},
            {"direction", WriteVec3Json(ToKetraDir(AsHostVector(segment.direction)))},
            {"length", segment.length * kMetresPerCm},
            {"max_hit_distance", segment.reach * kMetresPerCm},
            {"blocks", std::move(blocks)}};
}

json OccluderShadowsBeamAnswer(const json& in) {
    const bool on_slide_face = in.at("on_slide_face").get<bool>();
    const bool is_gate = in.at("is_gate").get<bool>();
    const bool of_emitter = in.at("of_emitter").get<bool>();
    // The arguments run in the opposite order to the reads above, and with three booleans a mix-up
    // would go unnoticed.
    return {{"shadows", OccluderShadowsBeamEntry(of_emitter, is_gate, on_slide_face)}};
}

// The answer names the file as the case does, so that it is the same from any working directory.
json OcclusionSceneAnswer(const json& in) {
    const std::string path = in.at("path").get<std::string>();
    json answer = OcclusionScene(ParityCasePath(path));
    // Set after the call, so that it replaces any path the scene description holds.
    answer["path"] = path;
    return answer;
}

json ProjectionGateBoxAnswer(const json& in) {
    // Metres, unless the case names the clearance, which it gives in centimetres.
    double scale = kMetresPerCm;
    if (in.contains("lamp_clearance")) {
        // The key cannot change the clearance: only 5 passes. Its presence does change the unit of
        // the answer, so a width of 250 cm is answered as 250 with the key and as 2.5 without it.
        if (std::abs(Number(in, "lamp_clearance") - kGateClearanceCm) > kGateClearanceSlack) {
            throw std::runtime_error("ProjectionGateBox: the C4D gate clearance is 5 cm");
        }
        scale = 1.0;
    }
    const ObjectHandle box(BaseObject::Alloc(kOpenBoxObjectId));
    if (!box) throw std::runtime_error("ProjectionGateBox: no OpenBox");
    const double offset_v = Number(in, "offset_v");
    const double offset_h = Number(in, "offset_h");
    const double aspect = Number(in, "aspect");
    const double throw_ratio = Number(in, "throw_ratio");
    // The box must be fitted before its parameters are read back below, since the answer is taken
    // from the box and not from the inputs.
    FitOpenBoxToBeam(box.get(), nullptr, nullptr, throw_ratio, aspect, offset_h, offset_v, false);
    const double width = ReadOpenBoxParameter(box.get(), scale, kOpenBoxWidth);
    // The width is answered twice, as "scale" and as "width".
    return {{"scale", width},
            {"width", width},
            {"height", ReadOpenBoxParameter(box.get(), scale, kOpenBoxHeight)},
            {"depth", ReadOpenBoxParameter(box.get(), scale, kOpenBoxDepth)},
            {"offset_right", ReadOpenBoxParameter(box.get(), scale, kOpenBoxOffsetRight)},
            {"offset_up", ReadOpenBoxParameter(box.get(), scale, kOpenBoxOffsetUp)}};
}

constexpr ParityEngineFunction kL18Functions[] = {
    {"ChooseAxisHold", ChooseAxisHoldAnswer},
    {"BuildKeyChanged", BuildKeyChangedAnswer},
    {"MakeAxisHoldBuildKey", MakeAxisHoldBuildKeyAnswer},
    {"SlideLensAnchorOnBuildChange", SlideLensAnchorOnBuildChangeAnswer},
    {"OcclusionSegment", OcclusionSegmentAnswer},
    {"OccluderShadowsBeam", OccluderShadowsBeamAnswer},
    {"OcclusionScene", OcclusionSceneAnswer},
    {"ProjectionGateBox", ProjectionGateBoxAnswer},
};

}  // namespace

json ParityLotL18(const std::string& function, const json& input) {
    // No message prefix is passed here, so an unmatched name gets the dispatcher's own error text.
    return AnswerByName(kL18Functions, function, input);
}

}  // namespace cinema
