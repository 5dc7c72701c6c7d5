/*
 * Exchanges a projector's custom fields between its data container and a flat JSON object, with
 * one table driving both directions. Each table row ties a key to a parameter and to a kind, and
 * the kind picks the conversion in the two switches, so a field of an existing kind needs just a
 * new row. Some kinds are answered on writing but ignored on applying, because their values do not
 * come from the container. The preset writer at the end stands apart: it uses neither the table
 * nor a unit conversion.
 */
#include "projector/cones/custom_fields.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/object.h"
#include "json/json_int32.h"
#include "projector/assembly/generator_objects.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

using json = nlohmann::json;

// A new kind needs a case in both WriteCustomFieldsJson and ApplyCustomFieldsJson. The switches
// have no default branch, so an unhandled kind would be passed over without an error.
enum class FieldKind {
    kLength,      // real parameter in cm, key in m
    kInteger,     // 32-bit parameter
    kReal,        // real parameter as stored
    kFrame,       // the frame choice 7030
    kLensCounts,  // a count of a new "Lens Generator": not stored
    kNamePlate,   // not stored
};

// For a lens count the id belongs to another object's parameters, so it must not be used on the
// projector's container.
struct CustomField {
    std::string_view key;
    FieldKind kind;
    Int32 id;  // the parameter, or the "Lens Generator" parameter of a count
};

// The rows stand in alphabetical key order, but the lookup is linear and does not depend on it.
// Keys must be unique, since FindCustomField stops at the first match and a second row with the
// same key would not be reached when applying.
constexpr CustomField kCustomFields[] = {
    {"body_depth", FieldKind::kLength, kCustomBodyDepth},
    {"body_height", FieldKind::kLength, kCustomBodyHeight},
    {"body_width", FieldKind::kLength, kCustomBodyWidth},
    {"center_lens_x", FieldKind::kReal, kCustomCentreX},
    {"center_lens_y", FieldKind::kReal, kCustomCentreY},
    {"frame_depth", FieldKind::kLength, kCustomFrameDepth},
    {"frame_enabled", FieldKind::kFrame, kFrameChoice},
    {"frame_height", FieldKind::kLength, kCustomFrameHeight},
    {"frame_tube_diameter", FieldKind::kLength, kCustomFrameTube},
    {"frame_width", FieldKind::kLength, kCustomFrameWidth},
    {"lens_bend_segments", FieldKind::kLensCounts, kLensGenBendSegments},
    {"lens_diameter", FieldKind::kLength, kCustomLensDiameter},
    {"lens_l1", FieldKind::kLength, kCustomLensL1},
    {"lens_l2", FieldKind::kLength, kCustomLensL2},
    {"lens_l3", FieldKind::kLength, kCustomLensL3},
    {"lens_offset_x", FieldKind::kLength, kCustomLensOffsetX},
    {"lens_offset_y", FieldKind::kLength, kCustomLensOffsetY},
    {"lens_rotation_deg", FieldKind::kReal, kCustomLensRotation},
    {"lens_segments", FieldKind::kLensCounts, kLensGenSegments},
    {"lens_type", FieldKind::kInteger, kCustomLensType},
    {"lumens", FieldKind::kReal, kCustomLumens},
    {"matrix_h", FieldKind::kInteger, kCustomMatrixWidth},
    {"matrix_v", FieldKind::kInteger, kCustomMatrixHeight},
    {"name_plate", FieldKind::kNamePlate, 0},
    {"shift_down", FieldKind::kReal, kCustomShiftDown},
    {"shift_left", FieldKind::kReal, kCustomShiftLeft},
    {"shift_right", FieldKind::kReal, kCustomShiftRight},
    {"shift_up", FieldKind::kReal, kCustomShiftUp},
    {"throw_ratio_max", FieldKind::kReal, kCustomTrMax},
    {"throw_ratio_min", FieldKind::kReal, kCustomTrMin},
};

constexpr double kMetrePerCm = 0.01;
constexpr double kCmPerMetre = 100.0;

const CustomField* FindCustomField(std::string_view key) {
    for (const CustomField& field : kCustomFields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// The segment counts a newly allocated "Lens Generator" starts with; 0 and 0 when none can be allocated.
BaseContainer NewLensGeneratorCounts() {
    // The counts are kept under the generator's own parameter ids, so the writer can look them up
    // with the id in the table row. The temporary object is freed once both numbers are copied
    // out.
    BaseContainer counts;
    BaseObject* lens = BaseObject::Alloc(kLensGeneratorObjectId);
    const BaseContainer* bc = lens ? lens->GetDataInstance() : nullptr;
    counts.SetInt32(kLensGenSegments, bc ? bc->GetInt32(kLensGenSegments) : 0);
    counts.SetInt32(kLensGenBendSegments, bc ? bc->GetInt32(kLensGenBendSegments) : 0);
    BaseObject::Free(lens);
    return counts;
}

}  // namespace

json WriteCustomFieldsJson(const BaseContainer& bc) {
    // Fetched once before the loop, so that a single temporary object serves both count fields.
    const BaseContainer counts = NewLensGeneratorCounts();
    json out = json::object();
    for (const CustomField& field : kCustomFields) {
        const std::string key(field.key);
        switch (field.kind) {
            case FieldKind::kLength:
                // A stored 80 cm is written as 0.8 m.
                out[key] = bc.GetFloat(field.id) * kMetrePerCm;
                break;
            case FieldKind::kInteger:
                out[key] = bc.GetInt32(field.id);
                break;
            case FieldKind::kReal:
                out[key] = bc.GetFloat(field.id);
                break;
            case FieldKind::kFrame:
                // Asks for the choice in effect, which is worked out from the whole container,
                // instead of reading the row's parameter directly.
                out[key] = EffectiveFrameChoice(&bc) == 1;
                break;
            case FieldKind::kLensCounts:
                out[key] = counts.GetInt32(field.id);
                break;
            case FieldKind::kNamePlate:
                out[key] = true;
                break;
        }
    }
    return out;
}

void ApplyCustomFieldsJson(BaseContainer& bc, const json& fields) {
    // Fields are applied one by one with no rollback: {"body_width": 0.8, "zzz": 1} stores 80 cm
    // and then throws at "zzz". A caller that needs all or nothing must work on a copy of the
    // container.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const std::string& key = it.key();
        const CustomField* field = FindCustomField(key);
        if (field == nullptr) throw std::runtime_error("no Custom field " + key);
        const json& value = it.value();
        switch (field->kind) {
            case FieldKind::kLength:
                bc.SetFloat(field->id, kCmPerMetre * value.get<double>());
                break;
            case FieldKind::kInteger:
                bc.SetInt32(field->id, JsonToInt32(value));
                break;
            case FieldKind::kReal:
                bc.SetFloat(field->id, value.get<double>());
                break;
            case FieldKind::kFrame:
                bc.SetInt32(kFrameChoice, value.get<bool>() ? 1 : 0);
                break;
            // These keys are accepted although nothing is stored, so an object made by
            // WriteCustomFieldsJson can be applied again without an unknown-key error.
            case FieldKind::kLensCounts:
            case FieldKind::kNamePlate:
                break;
        }
    }
}

// The nested layout differs from the flat field set. Passed to ApplyCustomFieldsJson, this object
// would be refused at its first sorted key, "body", which is not in the table.
json WriteCustomPresetJson(const common_ketra::CustomProjectorPreset& p) {
    return {
        {"name", p.name},
        {"body",
         {{"width", p.body.width},
          {"height", p.body.height},
          {"depth", p.body.depth},
          {"lens_offset_x", p.body.offsetX},
          {"lens_offset_y", p.body.offsetY}}},
        {"lens",
         {{"type", p.lens.type},
          {"diameter", p.lens.diameter},
          {"l1", p.lens.l1},
          {"l2", p.lens.l2},
          {"l3", p.lens.l3},
          {"rotation_deg", p.lens.rotationDeg}}},
        {"matrix_width", p.matrixWidth},
        {"matrix_height", p.matrixHeight},
        {"lumens", p.lumens},
        {"shift_up", p.shiftUp},
        {"shift_down", p.shiftDown},
        {"shift_left", p.shiftLeft},
        {"shift_right", p.shiftRight},
        {"throw_ratio_min", p.throwRatioMin},
        {"throw_ratio_max", p.throwRatioMax},
        {"frame",
         {{"enabled", p.frameEnabled},
          {"width", p.frameWidth},
          {"height", p.frameHeight},
          {"depth", p.frameDepth},
          {"tube_diameter", p.frameTubeDiameter}}},
    };
}

}  // namespace cinema
