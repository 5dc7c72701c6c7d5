// The consequences of a parameter the user just set (the host's message 19 with its id).
#include <algorithm>
#include <cmath>

#include "host/events.h"
#include "host/node_data.h"
#include "math/calc_input_rules.h"
#include "projector/object/consistency.h"
#include "projector/object/messages.h"
#include "projector/object/names.h"
#include "projector/object/projector_generator.h"
#include "projector/object/settle.h"
#include "projector/object/slides.h"
#include "projector/object/stack_follow.h"
#include "projector/optics/optics_update.h"
#include "projector/optics/range_and_cover.h"
#include "projector/record/projector_params.h"
#include "projector/record/stack.h"

namespace cinema {

namespace {


// The calculation input the mode honours.
Int32 HonouredInput(const BaseContainer& bc) {
    // Any mode other than 2, 3 or 4 lands on the screen width, so the result is one of four ids.
    switch (bc.GetInt32(kProjectorCalcMode)) {
        case 2:
            return kProjectorThrowDistance;
        case 3:
            return kProjectorPixelSize;
        case 4:
            return kProjectorIlluminance;
        default:
            return kProjectorScreenWidth;
    }
}

bool AnyOf(Int32 id, std::initializer_list<Int32> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The object's display colour follows the casing colour unless that is white.
void FollowCasingColour(BaseContainer& bc) {
    // A container without a casing colour reads as white and so switches the display colour off.
    // The limit of 0.999 absorbs rounding: 0.9995 in all three channels counts as white, while a
    // single channel at 0.99 makes it a colour.
    const Vector colour = bc.GetVector(kProjectorCasingColour, Vector(1.0, 1.0, 1.0));
    if (colour.x >= 0.999 && colour.y >= 0.999 && colour.z >= 0.999) {
        bc.SetInt32(kProjectorDisplayColourMode, 0);
        return;
    }
    bc.SetInt32(kProjectorDisplayColourMode, 1);
    bc.SetVector(kProjectorDisplayColour, colour);
}

}  // namespace

// The steps build on each other. The switch settles model, lens and anchor, then the casing and
// stack limits are enforced, then the parameters are normalised and the optics computed, and last
// the cover count, name, slide and dirty flags follow from the outcome. Moving the optics before
// the lens choice would compute them for the wrong lens.
void ProjectorGenerator::OnParameterSet(BaseObject* object, Int32 id) {
    BaseContainer* bc = object->GetDataInstance();
    if (id == kProjectorTrScale) id = kProjectorThrowRatio;
    // SetDParameter has already stored the block's mode, so this yields the input of the new mode.
    // An edit that comes through the block therefore passes the honoured-input check in the
    // switch.
    if (id == kProjectorCalcBlock) id = HonouredInput(*bc);
    // Read before any step can pick another lens, as the comparison near the end needs the value
    // at entry.
    const Int32 lens_before = bc->GetInt32(kProjectorLens);
    const ResolvedProjector* record = GetCachedModelRecord(bc);
    // Model, lens and frame choices feed the cached record. A step that changes them drops the
    // cache and fetches the pointer again, and the capture by reference gives the code below the
    // new record instead of the old one.
    const auto refill = [&] {
        InvalidateModelRecord();
        record = GetCachedModelRecord(bc);
    };
    const bool catalogue = !IsCustomProjector(bc);
    const bool lens_unlocked = catalogue && !bc->GetBool(kProjectorLensLock);

    bool skip_to_stack = false;
    switch (id) {
        case kCustomTrMin:
        case kCustomTrMax: {
            double low = bc->GetFloat(kCustomTrMin), high = bc->GetFloat(kCustomTrMax);
            // The pair is corrected and written back first, because the throw ratio is then
            // clamped against the corrected limits and not against the typed ones.
            common_ketra::NormalizeCustomThrowRange(low, high);
            bc->SetFloat(kCustomTrMin, low);
            bc->SetFloat(kCustomTrMax, high);
            bc->SetFloat(kProjectorThrowRatio, common_ketra::ClampThrowRatioToCustomRange(
                                                   bc->GetFloat(kProjectorThrowRatio), low, high));
            break;
        }
        case kProjectorScreenWidth:
        case kProjectorThrowDistance:
        case kProjectorPixelSize:
        case kProjectorIlluminance:
            // An input the mode does not honour changes nothing.
            if (id != HonouredInput(*bc)) return;
            break;
        case kProjectorModel:
            ApplyModelPickResetsOnObject(object, true);
            refill();
            skip_to_stack = true;
            break;
        case 903:
        case 1000:
            object->SetDirty(DirtyFlags::Data);
            // Cleared before StoreAxisHold, so that the hold is stored under mode 0 and not under
            // 3.
            if (hold_mode == 3) hold_mode = 0;
            StoreAxisHold(object, bc);
            break;
        case kFrameChoice:
            bc->SetBool(kLegacyCustomFrame, false);
            // Fitting comes before the refill, so that the new record is built from a container
            // that already holds the fitted frame.
            if (bc->GetInt32(kFrameChoice) == 1) FitCustomFrameToBody(bc, record);
            refill();
            break;
        case kHandAccessory:
            refill();
            break;
        case kProjectorFreeFromTarget:
            ApplyFreeFromTarget(object, bc->GetBool(kProjectorFreeFromTarget));
            object->Message(kMsgUpdate);
            EventAdd();
            break;
        case kProjectorLens:
            // The record must describe the new lens before the target distance is kept for it.
            refill();
            KeepTargetDistanceOnLensChange(object, bc, record);
            break;
        case kProjectorPlacementMode:
            // Without an anchor one is made at the nominal throw distance; width and ratio are
            // floored at 0.001 so that neither enters as zero or negative. With an anchor in
            // place, the branch below adapts distance and lens to it instead, unless the object is
            // free from its target.
            if (!anchor_valid) {
                const Float distance = common_ketra::NominalThrowDistance(
                    std::max(bc->GetFloat(kProjectorScreenWidth), 0.001),
                    std::max(bc->GetFloat(kProjectorThrowRatio), 0.001), 100.0);
                // The point is given in the object's own space, less the axis offset, and then
                // carried to global space. With an offset of (0, 0, 20) and a distance of 500 it
                // lies at local z = 480.
                anchor = GetObjectGlobalMatrix(object) *
                         Vector(-axis_offset.x, -axis_offset.y, distance - axis_offset.z);
                anchor_valid = true;
            } else if (!bc->GetBool(kProjectorFreeFromTarget)) {
                ApplyTargetDistance(object, bc);
                PickLensForThrowRatio(object, bc, true);
                refill();
                KeepTargetDistanceOnLensChange(object, bc, record);
            }
            StoreAxisHold(object, bc);
            break;
        case kProjectorThrowRatio:
        case kProjectorLensLock:
            // The lock's new value is already stored, so releasing it picks a lens for the present
            // ratio at once, while setting it leaves the lens alone.
            if (lens_unlocked) {
                PickLensForThrowRatio(object, bc, true);
                refill();
            }
            break;
        case kProjectorQuadPixel:
            ApplyPixelSizeAfterQuadPixelToggle(bc, record);
            ScaleTestCardForQuadPixel(object, bc, record);
            break;
        default:
            break;
    }
    // Marks the materials as out of date until SyncProjectorMaterials sets the flag again.
    if (id == kProjectorKind) materials_synced = false;
    if (AnyOf(id, {kCustomBodyWidth, kCustomBodyHeight, kCustomBodyDepth}) && RefitCustomFrameToBody(bc))
        object->SetDirty(DirtyFlags::Description);
    if (AnyOf(id, {kCustomBodyWidth, kCustomBodyHeight, kCustomBodyDepth, kCustomLensDiameter,
                   kCustomLensOffsetX, kCustomLensOffsetY, kProjectorCasingColour, kProjectorKind})) {
        if (IsCustomProjector(bc)) {
            // A timer reading of 0 is stored as 1, which keeps a recorded edit distinct from 0.
            casing_edit_time = GeGetTimer() == 0 ? 1 : GeGetTimer();
            ScheduleCasingSettle(object);
        }
        if (AnyOf(id, {kCustomBodyWidth, kCustomBodyHeight, kCustomLensDiameter})) {
            // The lens may not be wider than the smaller side of the front; the depth plays no
            // part. On a body 80 wide and 40 high a lens of 55 is cut to 40. The floor of 0.001
            // keeps the limit positive for a body with a zero side.
            const Float largest =
                std::max(std::min(bc->GetFloat(kCustomBodyWidth), bc->GetFloat(kCustomBodyHeight)), 0.001);
            if (bc->GetFloat(kCustomLensDiameter) > largest) bc->SetFloat(kCustomLensDiameter, largest);
        }
    }

    if (!skip_to_stack && lens_unlocked) {
        if (id == kProjectorScreenWidth) {
            PickLensForThrowRatio(object, bc, true);
            refill();
        }
        // The request is cleared whichever parameter was set, so it is served by a throw distance
        // edit or dropped by another one. A locked lens or a model pick skips this block and
        // leaves it pending.
        if (lens_repick_pending) {
            lens_repick_pending = false;
            if (id == kProjectorThrowDistance) {
                PickLensForThrowRatio(object, bc, true);
                refill();
            }
        }
    }
    if (HoldStackCountsOnObject(bc, record, id)) {
        object->SetDirty(DirtyFlags::Description);
        PostDeferredMessage(StackCountsHeldMessage(*bc, record));
    }
    if (AnyOf(id, {kStackUnits, kStackEnabled, kStackUnitsCross}))
        CheckStackRequest(this, object, id, record);
    KeepStackOrigin(object);
    // Kept because the two calls below may reduce the gap. If 50 was typed and 30 remains, the
    // user is told 30; a difference of up to 1e-6 counts as rounding and gives no notice.
    const Float gap_before = bc->GetFloat(kStackExtraCrossGap);
    NormalizeProjectorParameters(object, record);
    UpdateProjectorOptics(object, record, false);
    if (id == kStackExtraCrossGap && bc->GetFloat(kStackExtraCrossGap) < gap_before - 1e-6) {
        object->SetDirty(DirtyFlags::Description);
        PostDeferredMessage(GapLimitedNotice(bc->GetFloat(kStackExtraCrossGap)));
    }
    // The ratio is stored on trial, since the lens choice reads it from the container. If no lens
    // is picked the previous ratio is put back; otherwise the optics are computed a second time,
    // now for the new lens.
    if (id == kProjectorPixelSize || id == kProjectorIlluminance) {
        Float ratio = 0.0;
        const Float previous = bc->GetFloat(kProjectorThrowRatio);
        if (ThrowRatioToReselectLensOnObject(bc, record, ratio)) {
            bc->SetFloat(kProjectorThrowRatio, ratio);
            if (PickLensForThrowRatio(object, bc, true)) {
                refill();
                UpdateProjectorOptics(object, record, false);
            } else {
                bc->SetFloat(kProjectorThrowRatio, previous);
            }
        }
    }
    if (AnyOf(id, {kProjectorScreenWidth, kProjectorThrowRatio, kProjectorFormulaRange, kProjectorLensLock,
                   kProjectorLens}))
        UpdateLensCoverCount(bc, record);
    const bool lens_changed = bc->GetInt32(kProjectorLens) != lens_before;
    // The lens the user picked renames at once too (the new lens is already stored when this runs).
    if (id == kProjectorModel || id == kProjectorLens || lens_changed)
        RefreshProjectorAutoName(object, false);
    if (lens_changed || AnyOf(id, {kProjectorKind, kCustomMatrixWidth, kCustomMatrixHeight, kProjectorModel,
                                   kProjectorLens, kProjectorQuadPixel}))
        SyncSlide(object, nullptr);

    if (AnyOf(id, {4001, 4002, 4003, 4004, 4005, 4006, 4009, 4011, 42020, 42030, 42031, 42033, 42102, 42103,
                   42104, 42105})) {
        object->SetDirty(DirtyFlags::Description);
        EventAdd();
    } else if (id == kProjectorSlideImage) {
        SyncSlide(object, nullptr);
        EventAdd();
    } else if (id == kSlideBrightness) {
        SyncSlideMaterial(object);
        EventAdd();
    } else if (id == kProjectorFormulaRange && catalogue) {
        object->SetDirty(DirtyFlags::Description | DirtyFlags::Data);
        EventAdd();
    } else if (id == kProjectorCasingColour) {
        FollowCasingColour(*bc);
        SyncSlide(object, nullptr);
        materials_synced = false;
        object->SetDirty(DirtyFlags::Data);
        EventAdd();
    }
}

}  // namespace cinema
