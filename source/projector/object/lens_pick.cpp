/*
 * Chooses a lens on a parameter container and carries a change through to the projector object.
 * PickLensOnContainer writes the choice; PickLensForThrowRatio compares the lens id before and
 * after, and only a real change drops the cached record and may hold the axis.
 * KeepTargetDistanceOnLensChange is a separate step that refits the optics to the distance
 * measured to the target.
 */
#include "projector/object/lens_pick.h"

#include <algorithm>
#include <string>
#include <vector>

#include "math/lens_window.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/width_functions.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

constexpr Float kLengthFloor = 0.001;

Int32 PixelSide(Int32 side) {
    return side < 2 ? 1 : side;
}

}  // namespace

bool PickLensOnContainer(BaseContainer* container, const ResolvedProjector* record) {
    if (!container || container->GetInt32(kProjectorKind) != kCatalogueProjector) return false;
    const Float throw_ratio = container->GetFloat(kProjectorThrowRatio);
    // Written as a negated comparison, the throw ratio test also turns away a NaN.
    if (container->GetBool(kProjectorLensLock) || !(throw_ratio > kLengthFloor) ||
        container->GetInt32(kProjectorModel) <= 0) {
        return false;
    }
    Int32 columns = 1920;
    Int32 rows = 1080;
    if (record && record->from_database) {
        columns = PixelSide(record->matrix_h);
        rows = PixelSide(record->matrix_v);
    }
    std::vector<common_ketra::LensWindow> windows;
    if (!CollectObjectLensWindows(container,
                                  std::max(container->GetFloat(kProjectorScreenWidth), kLengthFloor), columns,
                                  rows, windows)) {
        return false;
    }
    const common_ketra::LensChoice pick =
        common_ketra::ChooseLensForThrowRatio(windows, throw_ratio, container->GetInt32(kProjectorLens));
    // The count is stored as text, so three covering lenses give "3", and it is written even when
    // the lens stays.
    container->SetString(kProjectorLensCover, String(std::to_string(pick.match_count).c_str()));
    if (pick.switched) container->SetInt32(kProjectorLens, pick.lens_id);
    return true;
}

// True means that the lens id changed, unlike PickLensOnContainer, which also returns true when
// the lens stays.
bool ProjectorGenerator::PickLensForThrowRatio(BaseObject* object, BaseContainer* container, bool hold_axis) {
    if (!object || !container) return false;
    const Int32 before = container->GetInt32(kProjectorLens);
    if (!PickLensOnContainer(container, GetCachedModelRecord(container))) return false;
    const Int32 lens = container->GetInt32(kProjectorLens);
    if (lens == before) return false;
    build_hold_frame.pending_lens_id = lens;
    // The cached record was resolved with the former lens, so it must go before the axis is held
    // with the record of the new one.
    InvalidateModelRecord();
    const ResolvedProjector* record = GetCachedModelRecord(container);
    if (hold_axis) KeepAxisOnBuildChange(object, record);
    return true;
}

void ProjectorGenerator::KeepTargetDistanceOnLensChange(BaseObject* object, BaseContainer* container,
                                                        const ResolvedProjector* record) {
    // Nothing is refitted for a projector freed from its target, without a valid anchor or in
    // calculation mode 2.
    if (!object || !container || container->GetBool(kProjectorFreeFromTarget) || !anchor_valid ||
        container->GetInt32(kProjectorCalcMode) == 2) {
        return;
    }
    // When no distance can be had, the optics stay as they are.
    if (const std::optional<Float> distance = TargetDistance(object)) {
        ResyncOpticsToTargetOnObject(*container, record, *distance);
    }
}

}  // namespace cinema
