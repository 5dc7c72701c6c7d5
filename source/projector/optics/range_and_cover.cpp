/*
 * Brings dependent projector parameters back in line inside a BaseContainer after one of them has
 * changed. The container functions read their figures from it, leave the lens and pixel arithmetic
 * to common_ketra and write the answer back; the reselection query returns its answer through an
 * argument instead. A null container pointer ends them without effect. Both custom-range functions
 * settle and store the bounds first, then share one step that pulls the throw ratio between them.
 */
#include "projector/optics/range_and_cover.h"

#include <algorithm>
#include <cmath>

#include "math/calc_input_rules.h"
#include "math/optics_solver.h"
#include "projector/optics/optics_update.h"
#include "projector/record/held_asks.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr Float kCmPerMetre = 100.0;

Int32 ModeIndexOf(const BaseContainer& bc) {
    return common_ketra::CalculationModeIndex(bc.GetInt32(kProjectorCalcMode));
}

// Expects the bounds already in order, which both callers see to. The hold note receives the asked
// and the held ratio even when the two are equal.
void ClampThrowRatioInto(BaseContainer& bc, Float minimum, Float maximum) {
    const Float asked = bc.GetFloat(kProjectorThrowRatio);
    const Float held = common_ketra::ClampThrowRatioToCustomRange(asked, minimum, maximum);
    bc.SetFloat(kProjectorThrowRatio, held);
    NoteFigureHold(bc, HeldFigure::ThrowRatio, asked, held, true, minimum, maximum);
}

}  // namespace

Float JsonMetresToCm(const nlohmann::json& object, const char* key) {
    // A missing key or a text value throws; 3.5 gives 350.
    return object.at(key).get<double>() * kCmPerMetre;
}

void UpdateLensCoverCount(BaseContainer* container, const ResolvedProjector* record) {
    if (!container || !record) return;
    const common_ketra::OpticsInput input = BuildOpticsInput(container, record->from_database, record, 1.0);
    const Int32 count = common_ketra::LockedLensCoverCount(
        input, ModeIndexOf(*container), container->GetFloat(kProjectorScreenWidth),
        container->GetFloat(kProjectorThrowDistance), container->GetFloat(kProjectorThrowRatio));
    // A negative count means the question does not apply, so the earlier text stays.
    if (count >= 0) container->SetString(kProjectorLensCover, String(std::to_string(count)));
}

bool ThrowRatioToReselectLensOnObject(const BaseContainer* container, const ResolvedProjector* cached_record,
                                      Float& out) {
    if (!container) return false;
    const common_ketra::OpticsRequest request = BuildOpticsRequest(container, false);
    ResolvedProjector record;
    const bool has_record = ResolveObjectDatabaseRecord(container, cached_record, record);
    const common_ketra::OpticsInput input = BuildOpticsInput(container, has_record, &record, 1.0);
    // Released only after the input has been built from it, and before the answer is tested, so
    // neither return below skips it.
    record.Release();
    const common_ketra::OptionalThrowRatio answer =
        common_ketra::ThrowRatioToReselectLens(input, request, request.scene_distance);
    if (!answer.valid) return false;
    out = answer.value;
    return true;
}

void ApplyPixelSizeAfterQuadPixelToggle(BaseContainer* container, const ResolvedProjector* record) {
    if (!container) return;
    const Float pixel_mm = container->GetFloat(kProjectorPixelSize);
    const bool drive = record && record->from_database && record->quad_pixel_drive;
    const Float next = common_ketra::PixelSizeAfterQuadPixelToggle(
        pixel_mm, container->GetBool(kProjectorQuadPixel), drive, ModeIndexOf(*container));
    // A NaN on either side counts as a change.
    if (!(next == pixel_mm)) container->SetFloat(kProjectorPixelSize, next);
}

void ClampTypedCustomThrowRange(BaseContainer* container) {
    if (!container) return;
    double minimum = container->GetFloat(kCustomTrMin);
    double maximum = container->GetFloat(kCustomTrMax);
    // A reversed pair is not swapped here: 2.0 and 1.2 become 2.0 and 2.0, so the typed minimum
    // survives.
    common_ketra::NormalizeCustomThrowRange(minimum, maximum);
    container->SetFloat(kCustomTrMin, minimum);
    container->SetFloat(kCustomTrMax, maximum);
    ClampThrowRatioInto(*container, minimum, maximum);
}

void NormalizeCustomThrowRangeOnObject(BaseContainer* container) {
    if (!container) return;
    Float minimum = container->GetFloat(kCustomTrMin);
    Float maximum = container->GetFloat(kCustomTrMax);
    // The negated test also catches NaN, which a plain "<= 0" would let through.
    if (!(minimum > 0.0)) minimum = 0.01;
    if (!(maximum > 0.0)) maximum = 1.5;
    // The defaults come before the swap: 3.0 and 0 become 3.0 and 1.5, then 1.5 to 3.0. Swapping
    // first would turn the same pair into 0.01 to 3.0.
    if (maximum < minimum) std::swap(minimum, maximum);
    container->SetFloat(kCustomTrMin, minimum);
    container->SetFloat(kCustomTrMax, maximum);
    ClampThrowRatioInto(*container, minimum, maximum);
}

}  // namespace cinema
