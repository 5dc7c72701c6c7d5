/*
 * Copies custom projector fields between a metre-based record and the object's centimetre
 * parameters. Two tables pair parameter ids with pointers to record members, one for lengths that
 * are scaled and one for numbers stored unchanged, and the write and read loops share them so the
 * two directions stay matched. Loading a preset turns it into fields, applies them and then sets
 * the frame parameters that the plain apply leaves alone. Saving takes the opposite path, from
 * container to fields to preset.
 */
#include "projector/cones/custom_preset_object.h"

#include <cmath>

#include "math/frame_choice.h"
#include "projector/record/projector_params.h"
#include "projector/record/row_state.h"

namespace cinema {

namespace {

using common_ketra::CustomProjectorFields;

// A length's parameter and its field.
struct LengthParam {
    Int32 id;
    double CustomProjectorFields::*field;
};

// A length listed here is multiplied by 100 on writing and by 0.01 on reading. Moving a row to
// kPlainReals would store metres as if they were centimetres.
constexpr LengthParam kLengths[] = {
    {kCustomBodyWidth, &CustomProjectorFields::body_width},
    {kCustomBodyHeight, &CustomProjectorFields::body_height},
    {kCustomBodyDepth, &CustomProjectorFields::body_depth},
    {kCustomLensDiameter, &CustomProjectorFields::lens_diameter},
    {kCustomLensL1, &CustomProjectorFields::lens_l1},
    {kCustomLensOffsetX, &CustomProjectorFields::lens_offset_x},
    {kCustomLensOffsetY, &CustomProjectorFields::lens_offset_y},
    {kCustomLensL2, &CustomProjectorFields::lens_l2},
    {kCustomLensL3, &CustomProjectorFields::lens_l3},
    {kCustomFrameWidth, &CustomProjectorFields::frame_width},
    {kCustomFrameHeight, &CustomProjectorFields::frame_height},
    {kCustomFrameDepth, &CustomProjectorFields::frame_depth},
    {kCustomFrameTube, &CustomProjectorFields::frame_tube_diameter},
};

// Reals stored as they are.
constexpr LengthParam kPlainReals[] = {
    {kCustomLumens, &CustomProjectorFields::lumens},
    {kCustomTrMin, &CustomProjectorFields::throw_ratio_min},
    {kCustomTrMax, &CustomProjectorFields::throw_ratio_max},
    {kCustomShiftUp, &CustomProjectorFields::shift_up},
    {kCustomShiftDown, &CustomProjectorFields::shift_down},
    {kCustomShiftLeft, &CustomProjectorFields::shift_left},
    {kCustomShiftRight, &CustomProjectorFields::shift_right},
    {kCustomCentreX, &CustomProjectorFields::center_lens_x},
    {kCustomCentreY, &CustomProjectorFields::center_lens_y},
    {kCustomLensRotation, &CustomProjectorFields::lens_rotation_deg},
};

}  // namespace

void ApplyCustomFieldsToObject(BaseContainer& container, const CustomProjectorFields& fields, bool snap) {
    container.SetInt32(kCustomMatrixWidth, fields.matrix_h);
    container.SetInt32(kCustomMatrixHeight, fields.matrix_v);
    for (const LengthParam& p : kPlainReals) container.SetFloat(p.id, fields.*p.field);
    for (const LengthParam& p : kLengths) {
        double cm = 100.0 * (fields.*p.field);
        // Snapping removes the noise of the multiplication: 0.07 m gives 7.000000000000001 cm,
        // which becomes 7. A finer value such as 12.3456789 cm becomes 12.345679.
        if (snap) cm = std::round(cm * 1000000.0) / 1000000.0;
        container.SetFloat(p.id, cm);
    }
    container.SetInt32(kCustomLensType,
                       fields.lens_type == 1 || fields.lens_type == 2 ? fields.lens_type : 0);
}

CustomProjectorFields ReadCustomFieldsFromObject(const BaseContainer* container) {
    // Starting from the defaults matters for the members that no parameter below supplies.
    CustomProjectorFields fields = common_ketra::DefaultCustomProjectorFields();
    // Stands in for a null container so that the reads below need no checks of their own. It is a
    // local of the whole function because bc may refer to it until the return.
    const BaseContainer empty;
    const BaseContainer& bc = container ? *container : empty;
    fields.matrix_h = bc.GetInt32(kCustomMatrixWidth);
    fields.matrix_v = bc.GetInt32(kCustomMatrixHeight);
    // Read back as stored, without the limit applied on writing: a stored 5 is returned as 5, yet
    // writing that record stores 0.
    fields.lens_type = bc.GetInt32(kCustomLensType);
    for (const LengthParam& p : kPlainReals) fields.*p.field = bc.GetFloat(p.id);
    for (const LengthParam& p : kLengths) fields.*p.field = bc.GetFloat(p.id) * 0.01;
    fields.frame_enabled =
        container != nullptr &&
        common_ketra::ApplyLegacyFrameFlag(bc.GetInt32(kFrameChoice), bc.GetBool(kLegacyCustomFrame)) == 1;
    return fields;
}

void LoadCustomPresetIntoObject(BaseContainer& container, const common_ketra::CustomProjectorPreset& preset) {
    const CustomProjectorFields fields = common_ketra::CustomProjectorFieldsFromPreset(preset);
    ApplyCustomFieldsToObject(container, fields, false);
    container.SetInt32(kFrameChoice, fields.frame_enabled ? 1 : 0);
    // ReadCustomFieldsFromObject combines this flag with the frame choice, so a true left from
    // earlier settings must not take part in the new preset's result.
    container.SetBool(kLegacyCustomFrame, false);
    const auto positive_or = [](Float v, Float fallback) { return v > 0.0 ? v : fallback; };
    // Reads the body sizes that ApplyCustomFieldsToObject has just stored, so it has to come after
    // that call. A width of 0 gives 80 here while the width parameter itself stays 0; a NaN also
    // takes the fallback, as its comparison is false.
    container.SetVector(kFrameFittedBody, Vector(positive_or(container.GetFloat(kCustomBodyWidth), 80.0),
                                                 positive_or(container.GetFloat(kCustomBodyHeight), 40.0),
                                                 positive_or(container.GetFloat(kCustomBodyDepth), 110.0)));
}

common_ketra::CustomProjectorPreset ObjectToCustomPreset(const BaseContainer* container, const String& name) {
    return common_ketra::CustomProjectorPresetFromFields(ReadCustomFieldsFromObject(container),
                                                         ContainerStringToStd(name));
}

}  // namespace cinema
