/*
 * Answers test cases about stacked projectors and lens shift by running the code a projector uses.
 * ParityLotL5 looks the name up in a table, and the function found there builds its own scratch
 * container, record or generator, fills it from the JSON, makes one engine call and writes the
 * outcome back as JSON. Everything built for a case is local to its answer, so cases can run in
 * any order. Lengths are scaled to centimetres on the way in and to metres on the way out, while
 * shifts, aspects and travel fractions pass unscaled.
 */
#include "function_catalogue/lot_l5.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "json/json_int32.h"
#include "json/parity_dispatch.h"
#include "function_catalogue/stack_case_json.h"
#include "math/frame_choice.h"
#include "math/image_circle.h"
#include "math/rig_shift_solvers.h"
#include "projector/object/calc_requests.h"
#include "projector/object/consistency.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/range_and_cover.h"
#include "projector/object/shift_functions.h"

namespace cinema {

namespace {

using common_ketra::Point2D;
using common_ketra::ShiftTravel;
using nlohmann::json;

constexpr double kCmPerMetre = 100.0;
// 0.01 has no exact binary form, so a length that goes to centimetres and back may differ from the
// input in its last digits. Compare such answers with a tolerance.
constexpr double kMetresPerCm = 0.01;
// The catalogue frame accessory a "DB" frame of "ResolveStack" names.
constexpr Int32 kCaseFrameAccessory = 7;
// The narrowest screen width the rig moves are measured against, cm.
constexpr double kNarrowestScreenWidth = 0.001;
// The host side fixes the smallest custom frame side at 1 cm.
constexpr double kCustomFrameFloor = 0.01;

// Strict reader: at() raises for a missing key and get<double>() for a string or null. A JSON
// integer is accepted and converted.
double Number(const json& in, const char* key) {
    return in.at(key).get<double>();
}

// Takes only a JSON true or false; a 0 or 1 raises a type error.
bool Flag(const json& in, const char* key) {
    return in.at(key).get<bool>();
}

// A metre key with default 0, in centimetres.
double CentimetresOr0(const json& in, const char* key) {
    // The default covers a missing key only. A key that is present with null or a string still
    // raises.
    return in.value(key, 0.0) * kCmPerMetre;
}

// Each inner pair starts with a string, so the JSON library builds an object from the braces and
// not an array of arrays.
json ShiftPairJson(const Point2D& shift) {
    return {{"h", shift.x}, {"v", shift.y}};
}

json OriginJson(const Vector& origin) {
    return {{"x", origin.x * kMetresPerCm}, {"y", origin.y * kMetresPerCm}};
}

// All five members are required and none is scaled, since the travel is not a length in
// centimetres.
ShiftTravel ReadShiftTravelJson(const json& travel) {
    ShiftTravel t;
    t.up = Number(travel, "up");
    t.down = Number(travel, "down");
    t.left = Number(travel, "left");
    t.right = Number(travel, "right");
    t.aspect = Number(travel, "aspect");
    return t;
}

// The host code always snaps a shift to the display precision; a case that asks otherwise is refused.
void RefuseUnsnappedShift(const json& in) {
    // A missing key counts as true, so only an explicit false is refused.
    if (!in.value("snap_to_display", true)) {
        throw std::runtime_error("C4D always snaps to the display precision");
    }
}

// A scratch generator loaded with the rig's probes and the image circle (generator form).
void LoadScratchShiftZone(const json& in, ProjectorGenerator& generator) {
    const json& probes = in.at("rig_probes");
    const json& circle = in.at("image_circle");
    LoadImageCircleJson(generator, circle, probes);
}

// Fills the container and the record from the same case, then resolves both together. With no
// optional key given, the container describes a catalogue projector with a disabled stack, one
// unit each way and no frame.
json ResolveStackAnswer(const json& in) {
    StackCase c;
    BaseContainer& bc = c.container;
    bc.SetInt32(kProjectorKind, in.value("is_custom", false) ? kCustomProjector : kCatalogueProjector);
    bc.SetBool(kStackEnabled, in.value("enabled", false));
    bc.SetInt32(kStackUnits, JsonInt32Value(in, "units", 1));
    bc.SetInt32(kStackUnitsCross, JsonInt32Value(in, "units_cross", 1));
    const std::string frame = in.value("frame", std::string("NONE"));
    const bool catalogue_frame = frame == "DB";
    // 0 stands for no frame, 1 for the custom frame, and a catalogue frame gets the value the
    // library derives from its accessory id. An unknown frame name is not refused: it stays at 0
    // like "NONE".
    Int32 choice = 0;
    if (catalogue_frame) {
        choice = common_ketra::FrameChoiceFromAccessoryId(kCaseFrameAccessory);
    } else if (frame == "CUSTOM") {
        choice = 1;
    }
    bc.SetInt32(kFrameChoice, choice);
    // The custom frame sizes are stored whichever frame the case names, so the choice alone has to
    // decide whether they count.
    bc.SetFloat(kCustomFrameWidth, CentimetresOr0(in, "custom_frame_w_m"));
    bc.SetFloat(kCustomFrameHeight, CentimetresOr0(in, "custom_frame_h_m"));
    bc.SetFloat(kStackTypedPitch, CentimetresOr0(in, "typed_pitch_m"));
    bc.SetFloat(kCustomBodyHeight, CentimetresOr0(in, "body_h_m"));
    bc.SetFloat(kCustomBodyWidth, CentimetresOr0(in, "body_w_m"));
    bc.SetFloat(kStackExtraCrossGap, CentimetresOr0(in, "extra_gap_cross_m"));
    // Only a "DB" frame marks the record's frame as valid; the id is filled in either way. It has
    // to be the accessory the choice was made from, so both use kCaseFrameAccessory.
    // ReadStackRecordJson comes after, so whatever it writes has the last word.
    c.record.frame_valid = catalogue_frame;
    c.record.frame_id = kCaseFrameAccessory;
    ReadStackRecordJson(in, c.record);
    return WriteResolvedStackJson(ResolveStackFrame(&bc, &c.record));
}

// The inputs make a round trip through a container, so the library rule receives them in the
// host's own number types, as it would from a real custom projector.
json CustomShiftTravelRawAnswer(const json& in) {
    BaseContainer bc;
    bc.SetInt32(kCustomMatrixWidth, JsonToInt32(in.at("matrix_h")));
    bc.SetInt32(kCustomMatrixHeight, JsonToInt32(in.at("matrix_v")));
    bc.SetFloat(kCustomShiftUp, Number(in, "up_frac"));
    bc.SetFloat(kCustomShiftDown, Number(in, "down_frac"));
    bc.SetFloat(kCustomShiftLeft, Number(in, "left_frac"));
    bc.SetFloat(kCustomShiftRight, Number(in, "right_frac"));
    const ShiftTravel t = common_ketra::CustomShiftTravelRaw(
        bc.GetFloat(kCustomShiftUp), bc.GetFloat(kCustomShiftDown), bc.GetFloat(kCustomShiftLeft),
        bc.GetFloat(kCustomShiftRight), bc.GetInt32(kCustomMatrixWidth), bc.GetInt32(kCustomMatrixHeight));
    return {{"up", t.up}, {"down", t.down}, {"left", t.left}, {"right", t.right}, {"aspect", t.aspect}};
}

json CustomShiftZoneAnswer(const json& in) {
    return {
        {"zone", WritePoint2ListJson(common_ketra::CustomShiftZone(ReadShiftTravelJson(in.at("travel"))))}};
}

json HoldCustomShiftInZoneAnswer(const json& in) {
    // Not const, unlike in the neighbouring answers: the library call gets both variables and the
    // answer is whatever it leaves in them.
    double h = Number(in, "h");
    double v = Number(in, "v");
    const ShiftTravel travel = ReadShiftTravelJson(in.at("travel"));
    common_ketra::HoldCustomShiftInZone(travel, h, v);
    return ShiftPairJson({h, v});
}

json SnapShiftPairToDisplayPrecisionAnswer(const json& in) {
    // The reads run aspect, v, h, while the call takes h, v, aspect. With several inputs missing,
    // the error names the first one in reading order.
    const double aspect = Number(in, "aspect");
    const double v = Number(in, "v");
    const double h = Number(in, "h");
    return ShiftPairJson(common_ketra::SnapShiftPairToDisplayPrecision(h, v, aspect));
}

json ClampShiftAxisFollowAnswer(const json& in) {
    // Comes first so that an unsupported case is refused before a generator is allocated.
    RefuseUnsnappedShift(in);
    const ScratchGenerator generator;
    LoadScratchShiftZone(in, *generator);
    const double target = Number(in, "target");
    const double v = Number(in, "cur_v");
    const double h = Number(in, "cur_h");
    const bool edit_is_h = Flag(in, "edit_is_h");
    return ShiftPairJson(ClampShiftAxisFollowOnObject(*generator, edit_is_h, h, v, target));
}

json HoldShiftNearestAnswer(const json& in) {
    RefuseUnsnappedShift(in);
    const ScratchGenerator generator;
    LoadScratchShiftZone(in, *generator);
    // The seed is not an argument of the call. It goes into the generator's drag state, so it must
    // be written before HoldShiftNearestOnObject runs.
    generator->drag_state.shift_start_h = Number(in, "seed_h");
    generator->drag_state.shift_start_v = Number(in, "seed_v");
    const double v = Number(in, "desired_v");
    const double h = Number(in, "desired_h");
    return ShiftPairJson(HoldShiftNearestOnObject(*generator, h, v));
}

json ShiftDragGainAnswer(const json& in) {
    const ScratchGenerator generator;
    LoadScratchShiftZone(in, *generator);
    return {{"gain", generator->ShiftDragGain(Number(in, "pixels_per_raw_unit"))}};
}

// Stores the shift in the container, lets the engine correct it there and reads the same two
// parameters back.
json ClampStoredShiftAnswer(const json& in) {
    StackCase c;
    BaseContainer& bc = c.container;
    const bool custom = in.value("is_custom", false);
    // The frame is looked at here only for a custom projector, but it is required for both kinds
    // because the stack settings are read from it below.
    if (custom && in.at("frame").value("enabled", false)) {
        throw std::runtime_error("a stacked custom projector draws its circle from the container");
    }
    bc.SetInt32(kProjectorKind, custom ? kCustomProjector : kCatalogueProjector);
    const double h = Number(in, "h");
    const double v = Number(in, "v");
    bc.SetFloat(kProjectorShiftH, h);
    bc.SetFloat(kProjectorShiftV, v);
    ReadImageCircleJson(in.at("image_circle"), c.record);
    const StackFrameInfo frame = ReadStackSettingsJson(in.at("frame"));
    ClampStoredShiftOnObject(&bc, &c.record, frame, JsonMetresToCm(in, "screen_width_m"));
    const double clamped_h = bc.GetFloat(kProjectorShiftH);
    const double clamped_v = bc.GetFloat(kProjectorShiftV);
    return {{"h", clamped_h},
            {"v", clamped_v},
            {"changed", !(clamped_h == h && clamped_v == v)},
            {"rig_fits", bc.GetBool(kProjectorRigFits)}};
}

json ClampStackGapAnswer(const json& in) {
    StackCase c;
    BaseContainer& bc = c.container;
    bc.SetInt32(kProjectorKind, kCatalogueProjector);
    ReadImageCircleJson(in.at("image_circle"), c.record);
    StackFrameInfo frame = ReadStackSettingsJson(in.at("frame"));
    // The minimum cross pitch is a separate input of the case, so it is set after the frame
    // settings are read; the other order would lose it when the whole struct is assigned.
    frame.cross_pitch_min = JsonMetresToCm(in, "cross_pitch_min_m");
    bc.SetFloat(kStackExtraCrossGap, JsonMetresToCm(in, "stored_gap_m"));
    // Seeds the flag with its earlier state. The answer's "held" is read from the same parameter,
    // so a call that leaves the flag alone returns "was_held" unchanged.
    bc.SetBool(kStackGapLimited, Flag(in, "was_held"));
    const bool changed =
        ClampStackGapOnObject(&bc, &c.record, frame, JsonMetresToCm(in, "screen_width_m"));
    return {{"gap_m", bc.GetFloat(kStackExtraCrossGap) * kMetresPerCm},
            {"held", bc.GetBool(kStackGapLimited)},
            {"changed", changed}};
}

json StackOriginFromAnchorAnswer(const json& in) {
    return OriginJson(StackOriginFromAnchorOnObject(ReadStackSettingsJson(in.at("frame"))));
}

json StackLegacyAppliedOriginAnswer(const json& in) {
    const std::string position = in.at("position").get<std::string>();
    const StackFrameInfo frame = ReadStackSettingsJson(in.at("frame"));
    BaseContainer bc;
    // "TOP" gives 2 and "MIDDLE" gives 1. Any other text, a misspelt one included, ends as 0
    // without an error.
    Int32 anchor = 0;
    if (position == "TOP") {
        anchor = 2;
    } else if (position == "MIDDLE") {
        anchor = 1;
    }
    bc.SetInt32(kStackLegacyAnchor, anchor);
    return OriginJson(StackLegacyAppliedOriginOnObject(frame, &bc));
}

// A catalogue projector's rig at its minimum gap, from "frame_at_min_gap" and the input's screen width,
// shifts, applied origin and image circle.
void ApplyRigCase(const json& in, StackCase& c) {
    const json& frame = in.at("frame_at_min_gap");
    ApplyRigJsonToObject(in, frame, c.container, c.record);
}

json RigHoldsThePictureAnswer(const json& in) {
    StackCase c;
    ApplyRigCase(in, c);
    return {{"holds", RigHoldsThePictureOnObject(&c.container, &c.record)}};
}

json RefusedStackCountAnswer(const json& in) {
    StackCase c;
    ApplyRigCase(in, c);
    // The engine is told which count to examine by its parameter id: the cross count for true, the
    // main count for false.
    const Int32 count_id = Flag(in, "along_cross") ? kStackUnitsCross : kStackUnits;
    return {{"count", RefusedStackCountOnObject(&c.container, &c.record, count_id)}};
}

// Writes x, y and z to three consecutive ids. It suits only parameters numbered width, height,
// depth without a gap; renumbering one of them would send a value to the wrong parameter.
void SetVector(BaseContainer& bc, Int32 first_id, const Vector& v) {
    bc.SetFloat(first_id, v.x);
    bc.SetFloat(first_id + 1, v.y);
    bc.SetFloat(first_id + 2, v.z);
}

json RefitCustomFrameAnswer(const json& in) {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, kCustomProjector);
    bc.SetInt32(kFrameChoice, 1);
    const json& fitted = in.at("fitted_body");
    const json& body = in.at("body");
    const json& frame = in.at("frame");
    const double min_size = Number(in, "min_size");
    // The floor cannot be passed to the host code, so the case must ask for the one it has. 0.01
    // passes, 0.02 raises.
    if (std::abs(min_size - kCustomFrameFloor) > 1e-12) {
        throw std::runtime_error("C4D's custom frame floor is 1 cm");
    }
    SetVector(bc, kCustomBodyWidth, ReadVec3CmJson(body));
    SetVector(bc, kCustomFrameWidth, ReadVec3CmJson(frame));
    // The fitted body is one vector parameter, whereas the body and frame sizes are three reals
    // each, hence the two ways of storing them.
    bc.SetVector(kFrameFittedBody, ReadVec3CmJson(fitted));
    RefitCustomFrameToBody(&bc);
    return {{"frame",
             {bc.GetFloat(kCustomFrameWidth) * kMetresPerCm, bc.GetFloat(kCustomFrameHeight) * kMetresPerCm,
              bc.GetFloat(kCustomFrameDepth) * kMetresPerCm}}};
}

json ShiftAfterRigMoveAnswer(const json& in) {
    const json& move = in.at("move");
    // The move is an array in metres, and at() raises if it has fewer than two entries. [0.5, 0]
    // becomes 50 cm and 0 cm.
    const Point2D move_cm{move.at(0).get<double>() * kCmPerMetre, move.at(1).get<double>() * kCmPerMetre};
    // Keeps the width above zero: a width of 0 or less is taken as 0.001 cm.
    const double width = std::max(JsonMetresToCm(in, "screen_width"), kNarrowestScreenWidth);
    const double v = Number(in, "v");
    const double h = Number(in, "h");
    return ShiftPairJson(common_ketra::ShiftAfterRigMove(h, v, move_cm, width));
}

json RigShiftLimitOutlinesAnswer(const json& in) {
    const json& circle = in.at("image_circle");
    common_ketra::ImageCirclePolygon polygon;
    polygon.points = ReadPolygonJson(circle.at("polygon"));
    polygon.matrix_width = 1.0;
    const double aspect = circle.value("aspect", 1.0);
    // An aspect that is zero, negative or no larger than 1e-6 is replaced by 1.0, the same value a
    // missing one gets; 1.6 stays 1.6.
    polygon.aspect = aspect > 1e-6 ? aspect : 1.0;
    const std::vector<Point2D> deltas = ReadPolygonJson(in.at("deltas"));
    // Starts as an array so that a result without outlines is written as [] and not as null.
    json outlines = json::array();
    for (const std::vector<Point2D>& outline : common_ketra::RigShiftLimitOutlines(polygon, deltas)) {
        outlines.push_back(WritePoint2ListJson(outline));
    }
    return {{"outlines", std::move(outlines)}};
}

json StackUnitMissDistanceAnswer(const json& in) {
    // Only the two residuals come from the case; the other members of the placement keep their
    // defaults.
    common_ketra::StackPlacement placement;
    placement.resid_h = Number(in, "resid_h");
    placement.resid_v = Number(in, "resid_v");
    const double width = std::max(JsonMetresToCm(in, "screen_width"), kNarrowestScreenWidth);
    return {{"distance", common_ketra::StackUnitMissDistance(placement, width) * kMetresPerCm}};
}

// The strings are the names the cases use, so renaming one breaks the cases that call it. A new
// answer function cannot be reached until it has a row here.
constexpr ParityEngineFunction kL5Functions[] = {
    {"ResolveStack", ResolveStackAnswer},
    {"CustomShiftTravelRaw", CustomShiftTravelRawAnswer},
    {"CustomShiftZone", CustomShiftZoneAnswer},
    {"HoldCustomShiftInZone", HoldCustomShiftInZoneAnswer},
    {"SnapShiftPairToDisplayPrecision", SnapShiftPairToDisplayPrecisionAnswer},
    {"ClampShiftAxisFollow", ClampShiftAxisFollowAnswer},
    {"HoldShiftNearest", HoldShiftNearestAnswer},
    {"ClampStoredShift", ClampStoredShiftAnswer},
    {"ClampStackGap", ClampStackGapAnswer},
    {"StackOriginFromAnchor", StackOriginFromAnchorAnswer},
    {"StackLegacyAppliedOrigin", StackLegacyAppliedOriginAnswer},
    {"RigHoldsThePicture", RigHoldsThePictureAnswer},
    {"RefusedStackCount", RefusedStackCountAnswer},
    {"RefitCustomFrame", RefitCustomFrameAnswer},
    {"ShiftDragGain", ShiftDragGainAnswer},
    {"ShiftAfterRigMove", ShiftAfterRigMoveAnswer},
    {"RigShiftLimitOutlines", RigShiftLimitOutlinesAnswer},
    {"StackUnitMissDistance", StackUnitMissDistanceAnswer},
};

}  // namespace

json ParityLotL5(const std::string& function, const json& input) {
    return AnswerByName(kL5Functions, function, input);
}

}  // namespace cinema
