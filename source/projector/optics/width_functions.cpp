/*
 * Connects projector parameter containers to the optics solver. The on-object functions share one
 * pattern: ObjectOpticsInput turns the container and its catalogue record into a solver input, the
 * solver computes, and a function that writes does so only after the solver has accepted the
 * request. The JSON functions convert metres to the container's centimetres and either fill a
 * case, apply a distance directly, or run a whole update on a scratch projector. The container's
 * current throw distance and mode are part of the solver calls, so they have to be up to date
 * beforehand.
 */
#include "projector/optics/width_functions.h"

#include <stdexcept>

#include "math/calc_input_rules.h"
#include "math/optics_solver.h"
#include "projector/optics/gauge_json.h"
#include "projector/optics/optics_update.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack_frame.h"
#include "resources/gui_data_types.h"

namespace cinema {

namespace {

using nlohmann::json;

// Serves both directions: JSON metres are multiplied by it on the way in and centimetres divided
// by it on the way out.
constexpr Float kCmPerMetre = 100.0;

Int32 ModeIndexOf(const BaseContainer& bc) {
    return common_ketra::CalculationModeIndex(bc.GetInt32(kProjectorCalcMode));
}

// The solver input of the parameters: their catalogue record resolved (from `record` when given) into a
// local copy, with the machine count of the rig when `rig_lumens` is set, else 1.
common_ketra::OpticsInput ObjectOpticsInput(const BaseContainer& bc, const ResolvedProjector* record,
                                            bool rig_lumens) {
    // The input is built from this copy, so Release has to come after BuildOpticsInput and not
    // before it.
    ResolvedProjector local;
    const bool catalogue = ResolveObjectDatabaseRecord(&bc, record, local);
    // Without a resolved catalogue record the stack frame is worked out from the container alone,
    // which is why null is passed then instead of the unfilled local.
    const double machines =
        rig_lumens ? ResolveStackFrame(&bc, catalogue ? &local : nullptr).lumens_factor : 1.0;
    common_ketra::OpticsInput input = BuildOpticsInput(&bc, catalogue, &local, machines);
    local.Release();
    return input;
}

}  // namespace

// All figures are read before the first write, so the solver sees the state as it was before the
// new distance. An invalid result returns with the container untouched. Otherwise the scene
// distance is stored in every mode, and the solver's flag decides whether distance and width are
// written or the throw ratio alone; the quantity that is held constant is not written.
void ApplyCalcInputValue(BaseContainer* container, Float distance) {
    if (!container) return;
    const Float throw_ratio = container->GetFloat(kProjectorThrowRatio);
    const Float width = container->GetFloat(kProjectorScreenWidth);
    const Int32 mode = common_ketra::CalculationModeIndex(container->GetInt32(kProjectorCalcMode));
    const common_ketra::TargetDistanceOptics optics =
        common_ketra::OpticsFromTargetDistance(mode, distance, width, throw_ratio, kCmPerMetre);
    if (!optics.valid) return;
    container->SetFloat(kProjectorSceneDistance, distance);
    if (optics.sets_width_and_distance) {
        container->SetFloat(kProjectorThrowDistance, optics.distance);
        container->SetFloat(kProjectorScreenWidth, optics.screen_width);
    } else {
        container->SetFloat(kProjectorThrowRatio, optics.throw_ratio);
    }
}

void ApplyOpticsCaseJson(const json& input, OpticsCase& optics_case) {
    ReadOpticsContextJson(input.at("context"), optics_case);
    if (const auto inputs = input.find("inputs"); inputs != input.end())
        ReadOpticsInputsJson(*inputs, optics_case);
    // Comes after the inputs so that the top-level mode replaces theirs. The same holds for the
    // distance below, where an "l_m" of 12.5 is stored as 1250 cm.
    if (const auto mode = input.find("mode"); mode != input.end()) {
        optics_case.parameters.SetInt32(kProjectorCalcMode, ParseCalcMode(*mode));
    }
    if (const auto distance = input.find("l_m"); distance != input.end()) {
        optics_case.parameters.SetFloat(kProjectorThrowDistance, distance->get<double>() * kCmPerMetre);
    }
}

Float ClampScreenWidthToThrowOnObject(const BaseContainer& container, const ResolvedProjector* record,
                                      Float requested_width, Float throw_distance) {
    // False means a machine count of 1: the rig's lumens factor is not brought in for a question
    // about width.
    const common_ketra::OpticsInput input = ObjectOpticsInput(container, record, false);
    return common_ketra::ClampScreenWidthToThrow(input, ModeIndexOf(container),
                                                 container.GetFloat(kProjectorThrowDistance), requested_width,
                                                 throw_distance);
}

// Two distances go to the solver: the one stored in the container and the one the caller asks
// about. They may differ, for example while a new distance is being tried out, so one must not be
// replaced by the other.
Float SnapScreenWidthOutOfLensGapOnObject(const BaseContainer& container, const ResolvedProjector* record,
                                          Float width, Float throw_distance) {
    const common_ketra::OpticsInput input = ObjectOpticsInput(container, record, false);
    return common_ketra::SnapScreenWidthOutOfLensGap(
        input, ModeIndexOf(container), container.GetFloat(kProjectorThrowDistance), width, throw_distance);
}

bool ApplyScreenWidthInputOnObject(BaseContainer& container, const ResolvedProjector* record,
                                   Float requested_width, Float scene_distance) {
    const common_ketra::OpticsInput input = ObjectOpticsInput(container, record, false);
    const common_ketra::ScreenWidthInputResult result = common_ketra::ApplyScreenWidthInput(
        input, ModeIndexOf(container), container.GetFloat(kProjectorThrowDistance), requested_width,
        container.GetFloat(kProjectorScreenWidth), container.GetFloat(kProjectorThrowRatio), scene_distance);
    // A refused width leaves all three parameters as they were, so the request, the width and the
    // throw ratio change together or not at all.
    if (!result.applied) return false;
    container.SetFloat(kProjectorWidthRequest, result.requested_width);
    container.SetFloat(kProjectorScreenWidth, result.screen_width);
    container.SetFloat(kProjectorThrowRatio, result.throw_ratio);
    return true;
}

void ResyncOpticsToTargetOnObject(BaseContainer& container, const ResolvedProjector* record,
                                  Float target_distance) {
    // The one place here that asks for the rig's machine count, since this function also rewrites
    // the illuminance.
    const common_ketra::OpticsInput input = ObjectOpticsInput(container, record, true);
    const common_ketra::OpticsRequest request = BuildOpticsRequest(&container, false);
    const common_ketra::ResyncedOptics result =
        common_ketra::ResyncOpticsToTarget(input, request, target_distance);
    if (!result.valid) return;
    container.SetFloat(kProjectorScreenWidth, result.screen_width);
    container.SetFloat(kProjectorThrowRatio, result.throw_ratio);
    container.SetFloat(kProjectorThrowDistance, result.distance);
    // Pixel size and illuminance are optional results: without a new value the stored one stays,
    // even though width, ratio and distance have just changed.
    if (result.has_pixel) container.SetFloat(kProjectorPixelSize, result.pixel_mm);
    if (result.has_lux) container.SetFloat(kProjectorIlluminance, result.lux);
}

// The sentinels make the outcome readable afterwards. With "dist_m" 8 an accepted call leaves 800
// in the scene distance, while a rejected one leaves -9. A -5 still in the throw distance after an
// accepted call means that the throw ratio was derived instead.
void ApplyOpticsFromDistanceJson(const json& input, BaseContainer& container, bool without_throw_ratio) {
    container.SetInt32(kProjectorCalcMode, ParseCalcMode(input.at("mode")));
    container.SetFloat(kProjectorScreenWidth, input.at("sw_m").get<double>() * kCmPerMetre);
    container.SetFloat(kProjectorThrowRatio,
                       without_throw_ratio ? -3.0 : input.at("throw_ratio").get<double>());
    container.SetFloat(kProjectorThrowDistance, -5.0);
    container.SetFloat(kProjectorSceneDistance, -9.0);
    ApplyCalcInputValue(&container, input.at("dist_m").get<double>() * kCmPerMetre);
}

void ScreenWidthForLux(json& output, const json& input, OpticsUpdateFunction update) {
    OpticsCase optics_case;
    ReadOpticsContextJson(input.at("context"), optics_case);
    ReadOpticsInputsJson(input.at("inputs"), optics_case);
    // Here the lens-loss answer comes from the case's context, so the illuminance follows the
    // setting the case describes.
    const bool apply_loss = ReadLensLossPreferenceJson(input.at("context"));

    const OpticsCaseScope scope(optics_case, apply_loss);
    const bool target_drag = false;
    const ScratchOpticsRunner runner{&optics_case, &target_drag, update};
    BaseContainer result;
    runner.Run(optics_case.parameters, result);
    const auto* block =
        GetCustomRecord<CalcBlockData>(result.GetData(kProjectorCalcBlock), kCalcBlockDataTypeId);
    if (!block) throw std::runtime_error("no calc block written");
    // Only the width is a length and is converted, so a stored 350 is answered as 3.5; the
    // illuminance passes through unchanged.
    output = {{"sw_wanted_m", block->values[4] / kCmPerMetre}, {"lux", block->values[3]}};
}

}  // namespace cinema
