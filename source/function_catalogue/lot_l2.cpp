/*
 * Runs the projector's optics code on JSON cases and answers in metres where the host works in
 * centimetres. ParityLotL2 looks the name up in kL2Functions. Five functions go through
 * AnswerOnOpticsCase, which sets up an OpticsCase and its scope before calling the step. The
 * others use scratch parameters, a scratch projector that is moved, or, for the illuminance pair,
 * a complete case built by EvaluateLuxCase. Several handlers write marker values first and compare
 * them afterwards to learn what the host code set.
 */
#include "function_catalogue/lot_l2.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "json/parity_dispatch.h"
#include "json/parity_json.h"
#include "host_frames.h"
#include "projector/record/projector_params.h"
#include "projector/record/resolved_projector.h"
#include "projector/object/distance_moves.h"
#include "projector/optics/optics_case.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/range_and_cover.h"
#include "projector/optics/recalculate_optics.h"
#include "projector/optics/width_functions.h"

namespace cinema {

namespace {

using nlohmann::json;

// Host lengths are multiplied by this on the way out, so 350 cm is answered as 3.5 m.
constexpr double kMetresPerCm = 0.01;

// Values the host code never writes: what differs afterwards was written by it.
constexpr Float kUnsetThrowRatio = -3.0;
constexpr Float kUnsetThrowDistance = -5.0;
// Pixel size and illuminance can share one marker because each is compared only with its own
// parameter.
constexpr Float kUnsetPixelOrLux = -7.0;
constexpr Float kUnsetSceneDistance = -9.0;
constexpr Float kUnsetWidthRequest = -1.0;

// The shortest throw distance a distance move answers when nothing changed, cm.
constexpr double kShortestWantedDistance = 1.0;

// The columns of the matrix an illuminance case runs on.
constexpr double kLuxCaseColumns = 1920.0;

double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

bool Flag(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

// ---- the five functions on an optics case ----

using OpticsCaseStep = json (*)(const json& input, OpticsCase& optics_case);

// The case of the input with its lens-loss answer and relations in force for the step, both put back on
// every way out.
template <OpticsCaseStep step>
json AnswerOnOpticsCase(const json& in) {
    // Declared before the scope below, so it is destroyed after it: the scope still has a live
    // case while it puts things back.
    OpticsCase optics_case;
    ApplyOpticsCaseJson(in, optics_case);
    const bool apply_loss = ReadLensLossPreferenceJson(in.at("context"));
    // The scope needs a name. An unnamed temporary would end on this line, and the step would run
    // without the preference and relations in force.
    const OpticsCaseScope scope(optics_case, apply_loss);
    // The step's answer is complete before the scope ends, so the step may rely on the settings
    // throughout.
    return step(in, optics_case);
}

json ResolveOpticsRangeStep(const json& in, OpticsCase& c) {
    const double width = JsonMetresToCm(in, "sw_m");
    Float tr_min = 0.0;
    Float tr_max = 0.0;
    // Both bounds are outputs. They are answered together with "trusted" whatever its value, so an
    // untrusted range still shows its numbers.
    const bool trusted = ResolveOpticsRangeOnObject(&c.parameters, &c.resolved, width, tr_min, tr_max);
    return {{"tr_min", tr_min}, {"tr_max", tr_max}, {"trusted", trusted}};
}

json ResyncOpticsToTargetStep(const json& in, OpticsCase& c) {
    const double distance = JsonMetresToCm(in, "dist_m");
    BaseContainer& bc = c.parameters;
    // The three markers must be written after the case has been loaded and before the host call,
    // or a value from the case could pass for one the host code wrote.
    bc.SetFloat(kProjectorThrowRatio, kUnsetThrowRatio);
    bc.SetFloat(kProjectorPixelSize, kUnsetPixelOrLux);
    bc.SetFloat(kProjectorIlluminance, kUnsetPixelOrLux);
    // Without a catalogue record the host code finds the model in the shared catalogue.
    ResyncOpticsToTargetOnObject(bc, c.resolved.from_database ? &c.resolved : nullptr, distance);
    // A throw ratio still at its marker means the call did not set the optics, which is answered
    // as null. The comparison is exact because the marker is only stored and read back.
    if (bc.GetFloat(kProjectorThrowRatio) == kUnsetThrowRatio) return nullptr;
    const Float pixel = bc.GetFloat(kProjectorPixelSize);
    const Float lux = bc.GetFloat(kProjectorIlluminance);
    // Pixel size and illuminance may each be left unset. If the illuminance still reads -7,
    // "sets_lux" is false and "lux" is answered as 0.0, so the marker does not reach the caller.
    const bool sets_pixel = pixel != kUnsetPixelOrLux;
    const bool sets_lux = lux != kUnsetPixelOrLux;
    return {{"sw_m", bc.GetFloat(kProjectorScreenWidth) * kMetresPerCm},
            {"throw_ratio", bc.GetFloat(kProjectorThrowRatio)},
            {"l_m", bc.GetFloat(kProjectorThrowDistance) * kMetresPerCm},
            {"sets_pixel", sets_pixel},
            {"pixel_mm", sets_pixel ? pixel : 0.0},
            {"sets_lux", sets_lux},
            {"lux", sets_lux ? lux : 0.0}};
}

json ApplyScreenWidthInputStep(const json& in, OpticsCase& c) {
    const double current_width = JsonMetresToCm(in, "current_sw_m");
    const double current_tr = Number(in, "current_tr");
    const double scene_distance = JsonMetresToCm(in, "scene_dist_m");
    const double requested = JsonMetresToCm(in, "requested_sw_m");
    BaseContainer& bc = c.parameters;
    // The current width and ratio come from the input, not from the loaded case, so they overwrite
    // the container before the request is applied.
    bc.SetFloat(kProjectorScreenWidth, current_width);
    bc.SetFloat(kProjectorThrowRatio, current_tr);
    bc.SetFloat(kProjectorWidthRequest, kUnsetWidthRequest);
    // A refused request answers zeros without reading the container, whose values then would not
    // be results.
    if (!ApplyScreenWidthInputOnObject(bc, &c.resolved, requested, scene_distance)) {
        return {{"applied", false}, {"sw_request_m", 0.0}, {"sw_m", 0.0}, {"throw_ratio", 0.0}};
    }
    // These values are read back from the container, because the call itself only reports whether
    // it applied the request.
    return {{"applied", true},
            {"sw_request_m", bc.GetFloat(kProjectorWidthRequest) * kMetresPerCm},
            {"sw_m", bc.GetFloat(kProjectorScreenWidth) * kMetresPerCm},
            {"throw_ratio", bc.GetFloat(kProjectorThrowRatio)}};
}

json ClampScreenWidthToThrowStep(const json& in, OpticsCase& c) {
    const double distance = JsonMetresToCm(in, "throw_dist_m");
    const double requested = JsonMetresToCm(in, "requested_sw_m");
    // The requested width goes before the distance, the reverse of the reading order. Both are
    // plain centimetre values, so a swap would compile.
    return ClampScreenWidthToThrowOnObject(c.parameters, &c.resolved, requested, distance) * kMetresPerCm;
}

json SnapScreenWidthOutOfLensGapStep(const json& in, OpticsCase& c) {
    const double distance = JsonMetresToCm(in, "throw_dist_m");
    const double width = JsonMetresToCm(in, "sw_m");
    // As with the clamp, width comes first and distance second, and the returned centimetres
    // become metres.
    return SnapScreenWidthOutOfLensGapOnObject(c.parameters, &c.resolved, width, distance) * kMetresPerCm;
}

// ---- scratch parameters ----

json RecalculateOpticsAnswer(const json& in) {
    json out;
    RecalculateOptics(out, in);
    return out;
}

json ProjectorPixelScaleAnswer(const json& in) {
    const bool from_database = Flag(in, "from_database");
    const bool quad_pixel = Flag(in, "quad_pixel_enabled");
    const bool drive = Flag(in, "has_quad_pixel_drive");
    BaseContainer bc;
    // The case's database flag decides only the projector kind in the parameters. The record is
    // marked as coming from the database in both cases, so the two can disagree.
    bc.SetInt32(kProjectorKind, from_database ? kCatalogueProjector : kCustomProjector);
    bc.SetBool(kProjectorQuadPixel, quad_pixel);
    ResolvedProjector record;
    record.from_database = true;
    record.quad_pixel_drive = drive;
    const Int32 scale = ProjectorPixelScaleOnObject(&bc, &record);
    // The scale has already been copied into a plain integer, so the record can be released before
    // the answer is returned.
    record.Release();
    return scale;
}

json OpticsFromTargetDistanceAnswer(const json& in) {
    // The same input is run twice. With the case's own ratio in place, a result equal to it, say
    // 1.5 before and after, could not be told from an untouched one, so the second run starts from
    // the marker.
    BaseContainer given;  // the case's throw ratio
    BaseContainer probe;  // the throw ratio left at its marker
    ApplyOpticsFromDistanceJson(in, given, false);
    ApplyOpticsFromDistanceJson(in, probe, true);
    // A scene distance equal to its marker is answered as null, before any other value is looked
    // at.
    if (given.GetFloat(kProjectorSceneDistance) == kUnsetSceneDistance) return nullptr;
    // Whether the width was set is judged by the throw distance in the probe, not by the width
    // itself.
    const bool sets_width = probe.GetFloat(kProjectorThrowDistance) != kUnsetThrowDistance;
    const bool sets_ratio = probe.GetFloat(kProjectorThrowRatio) != kUnsetThrowRatio;
    // The numbers come from the run with the case's ratio; the probe supplies only the two flags.
    return {{"sw_m", given.GetFloat(kProjectorScreenWidth) * kMetresPerCm},
            {"throw_ratio", given.GetFloat(kProjectorThrowRatio)},
            {"l_m", sets_width ? given.GetFloat(kProjectorThrowDistance) * kMetresPerCm : 0.0},
            {"sets_sw", sets_width},
            {"sets_throw_ratio", sets_ratio}};
}

// ---- distance moves of a scratch projector ----

json EditThrowDistanceAnswer(const json& in) {
    const bool measured = Flag(in, "measured");
    const double current = JsonMetresToCm(in, "current_dist_m");
    const double requested = JsonMetresToCm(in, "requested_m");
    // The lens sits at the origin and the target straight along the third axis, so their
    // separation equals the current distance.
    const DistanceMoveResult move =
        MoveScratchProjectorForDistance(measured, Vector(), Vector(0.0, 0.0, current), current, requested);
    // Without a change the request is answered, but never below 1 cm: 0.004 m is 0.4 cm and comes
    // back as 0.01 m.
    const double wanted = move.changed ? move.distance : std::max(requested, kShortestWantedDistance);
    // The fraction is reported only for a measured distance that really changed; otherwise it is
    // 0.0.
    return {{"changes", move.changed},
            {"wanted_m", wanted * kMetresPerCm},
            {"axis_fraction", move.changed && measured ? move.axis_fraction : 0.0}};
}

json AxisMoveForDistanceAnswer(const json& in) {
    const double current = JsonMetresToCm(in, "current_dist_m");
    const double wanted = JsonMetresToCm(in, "wanted_dist_m");
    // The distance is always treated as measured here, and the fraction is returned without
    // checking whether the move changed anything.
    return MoveScratchProjectorForDistance(true, Vector(), Vector(0.0, 0.0, current), current, wanted)
        .axis_fraction;
}

json LensMoveForDistanceAnswer(const json& in) {
    const Vector lens = FromKetraPoint(ReadVec3JsonValue(in.at("lens_pos")));
    const Vector target = FromKetraPoint(ReadVec3JsonValue(in.at("target_pos")));
    const double requested = JsonMetresToCm(in, "requested_m");
    // The current distance is not an input: it is the length between the two points after
    // conversion, and so in centimetres like the request.
    const DistanceMoveResult move =
        MoveScratchProjectorForDistance(true, lens, target, (target - lens).GetLength(), requested);
    // Null marks a move that did not happen, which a zero vector would leave unclear.
    if (!move.changed) return nullptr;
    // The move is an offset with a length, so it takes the point conversion, which also turns
    // centimetres into metres.
    return WriteVec3Json(ToKetraPoint(move.move));
}

// ---- the illuminance pair: a whole case on a 1920-column catalogue projector with one lens ----

struct LuxCaseValues {
    double rows = 0.0;
    double lumens = 0.0;
    bool apply_loss = false;
    // Points at a string literal, so the struct owns nothing and can be copied freely.
    const char* mode = "SW";
    double sw_m = 0.0;
    double lux = 0.0;
    double throw_ratio = 0.0;
    double scene_dist_m = 0.0;
    // The ratio range and the losses keep these defaults in the illuminance direction, which does
    // not read them from its input.
    double commercial_min = 1.0;
    double commercial_max = 1.0;
    double loss_w = -1.0;
    double loss_t = -1.0;
};

// The rows of a 1920-column matrix of that aspect (rows over columns); raises unless the aspect is a whole
// number of rows.
double RowsOfLuxCaseMatrix(double aspect) {
    // An aspect of 0.5625 gives 1080 rows and passes. An aspect of 0.6667 gives 1280.064, which
    // rounds to 1280; 1280 / 1920 is about 0.66667, some 3e-5 away, so it is refused. The
    // tolerance only absorbs floating-point rounding.
    const double rows = std::round(aspect * kLuxCaseColumns);
    if (std::abs(rows / kLuxCaseColumns - aspect) > 1e-12) {
        throw std::runtime_error("aspect not representable on a 1920 matrix");
    }
    return rows;
}

// {"sw_wanted_m", "lux"} of the case evaluated on a scratch projector.
json EvaluateLuxCase(const LuxCaseValues& v) {
    // One relation joins projector 1 to lens 1. The ids in the context below must match it, or the
    // ratio range and losses given here would belong to another pair.
    const json relation = {{"IdProjector", 1},
                           {"IdLens", 1},
                           {"CommercialRatioMin", v.commercial_min},
                           {"CommercialRatioMax", v.commercial_max},
                           {"LuminosityLossW", v.loss_w},
                           {"LuminosityLossT", v.loss_t}};
    const json context = {{"relations", json::array({relation})},
                          {"id_projector", 1},
                          {"db_mode", true},
                          {"has_db_data", true},
                          {"built_lens_id", 1},
                          {"selected_lens_id", 1},
                          {"lens_locked", true},
                          {"use_formula_range", false},
                          {"custom_tr_min", 0.0},
                          {"custom_tr_max", 0.0},
                          {"matrix_h", 1920},
                          // A count beyond 32 bits is read as the largest one.
                          {"matrix_v", v.rows},
                          {"pixel_scale", 1},
                          {"lumens", v.lumens},
                          {"lens_loss_preference", v.apply_loss}};
    // Only the mode, width, illuminance, ratio and scene distance vary with the caller. The other
    // inputs are fixed, so both directions run on the same kind of case.
    const json inputs = {{"target_drag", false},
                         {"sw_request_m", 0.0},
                         {"l_m", 9.0},
                         {"pixel_mm", 1.0},
                         {"previous_lens_count", -1},
                         {"mode", v.mode},
                         {"sw_m", v.sw_m},
                         {"lux", v.lux},
                         {"throw_ratio", v.throw_ratio},
                         {"scene_dist_m", v.scene_dist_m}};
    json out;
    // The result is written into the first argument; each caller then picks the one member it
    // needs.
    ScreenWidthForLux(out, {{"context", context}, {"inputs", inputs}});
    return out;
}

json ScreenWidthForLuxAnswer(const json& in) {
    LuxCaseValues v;
    // The aspect is checked first, so a bad one raises even when there are no lumens.
    v.rows = RowsOfLuxCaseMatrix(Number(in, "aspect_vh"));
    v.lumens = Number(in, "lumens");
    // No light gives a width of 0.0 straight away. The keys below are not read in that case, so a
    // missing one goes unreported.
    if (v.lumens <= 0.0) return 0.0;
    v.apply_loss = Flag(in, "apply_loss");
    v.mode = "Lux";
    // A fixed starting width; the answer is the separate "sw_wanted_m", not this value.
    v.sw_m = 5.0;
    v.lux = Number(in, "want_lux");
    v.throw_ratio = Number(in, "throw_ratio");
    v.scene_dist_m = Number(in, "scene_dist_m");
    v.commercial_min = Number(in, "commercial_min");
    v.commercial_max = Number(in, "commercial_max");
    v.loss_w = Number(in, "loss_w");
    v.loss_t = Number(in, "loss_t");
    return EvaluateLuxCase(v).at("sw_wanted_m");
}

json IlluminanceOnImageAnswer(const json& in) {
    LuxCaseValues v;
    v.rows = RowsOfLuxCaseMatrix(Number(in, "aspect_vh"));
    // The mode stays "SW" and the lens loss stays off, as the struct's defaults have it, so the
    // lumens are those that already leave the lens.
    v.lumens = Number(in, "lumens_out");
    v.sw_m = Number(in, "sw_m");
    // This is an input to the case; the value answered is the "lux" in its result.
    v.lux = 100.0;
    v.throw_ratio = 1.5;
    return EvaluateLuxCase(v).at("lux");
}

// Each template instance is an ordinary function with the same signature as the plain handlers, so
// both kinds fit in one table. A new optics-case function needs only a step and an entry here.
constexpr ParityEngineFunction kL2Functions[] = {
    {"RecalculateOptics", RecalculateOpticsAnswer},
    {"ResolveOpticsRange", AnswerOnOpticsCase<ResolveOpticsRangeStep>},
    {"ResyncOpticsToTarget", AnswerOnOpticsCase<ResyncOpticsToTargetStep>},
    {"ApplyScreenWidthInput", AnswerOnOpticsCase<ApplyScreenWidthInputStep>},
    {"ClampScreenWidthToThrow", AnswerOnOpticsCase<ClampScreenWidthToThrowStep>},
    {"SnapScreenWidthOutOfLensGap", AnswerOnOpticsCase<SnapScreenWidthOutOfLensGapStep>},
    {"OpticsFromTargetDistance", OpticsFromTargetDistanceAnswer},
    {"ProjectorPixelScale", ProjectorPixelScaleAnswer},
    {"EditThrowDistance", EditThrowDistanceAnswer},
    {"AxisMoveForDistance", AxisMoveForDistanceAnswer},
    {"LensMoveForDistance", LensMoveForDistanceAnswer},
    {"ScreenWidthForLux", ScreenWidthForLuxAnswer},
    {"IlluminanceOnImage", IlluminanceOnImageAnswer},
};

}  // namespace

json ParityLotL2(const std::string& function, const json& input) {
    return AnswerByName(kL2Functions, function, input);
}

}  // namespace cinema
