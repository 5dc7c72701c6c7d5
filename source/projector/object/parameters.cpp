/*
 * Translates between the values a projector object stores and those its attributes show or accept.
 * Reading and writing look at the first level of the id: a parameter treated here is marked in the
 * flags, and others return true with the flags untouched, which leaves them to the host. Ids in
 * the mirrored range are redirected to the test-card shader of the linked slide material. Shifts
 * pass through a pair of conversions that share the matrix of the container, and a written shift
 * is also limited, which needs a fresh model record first. Enabling is decided separately, from
 * the same container.
 */
#include "projector/object/parameters.h"

#include <algorithm>
#include <cmath>

#include "host/jobs.h"
#include "host/material.h"
#include "host/node_data.h"
#include "host/shader.h"
#include "math/image_circle.h"
#include "projector/object/calc_requests.h"
#include "projector/object/consistency.h"
#include "projector/object/drawn_items.h"
#include "projector/object/projector_generator.h"
#include "projector/object/slides.h"
#include "projector/record/projector_params.h"
#include "resources/gui_data_types.h"
#include "shader/testpattern_shader.h"

namespace cinema {

namespace {

// Both ends belong to the range. Callers subtract kTestCardMirror to get the card's own id, so
// with a mirror base of 41000 the id 41901 addresses entry 901.
bool IsMirroredCardId(Int32 id) {
    return id >= kMirroredCardFirst && id <= kMirroredCardLast;
}

// 5214 and 5215 are older names of the two shifts; 0 for any other id.
Int32 ShiftAxisParameter(Int32 id) {
    // Callers use the result as a condition, so 0 falls through to their next branch. An older id
    // reads and writes the value stored under the current one.
    if (id == kProjectorShiftH || id == kLegacyShiftMarker) return kProjectorShiftH;
    if (id == kProjectorShiftV || id == kLegacyShiftMarkerB) return kProjectorShiftV;
    return 0;
}

// The two kinds of projector keep their matrix under different ids. The numbers are passed on as
// stored, without a lower limit.
void MatrixOf(const BaseContainer& bc, Int32& width, Int32& height) {
    const bool custom = IsCustomProjector(&bc);
    width = bc.GetInt32(custom ? kCustomMatrixWidth : kProjectorMatrixH);
    height = bc.GetInt32(custom ? kCustomMatrixHeight : kProjectorMatrixV);
}

// Adds the bit and keeps those already set. The detour through Int32 lets one template serve the
// flag types of reading and of writing.
template <typename Flags>
void MarkHandled(Flags& flags, Flags handled) {
    flags = static_cast<Flags>(static_cast<Int32>(flags) | static_cast<Int32>(handled));
}

BaseShader* SlideCardShader(const BaseObject* projector) {
    return FirstTestCardShader(LinkedSlideMaterial(projector));
}

}  // namespace

const BaseContainer* MirroredCardContainer(const BaseObject* projector, bool* no_container) {
    if (no_container) *no_container = false;
    const BaseShader* shader = SlideCardShader(projector);
    if (!shader) return &TestPatternDefaults();
    // The flag tells a shader that has no container from a container that merely lacks one entry;
    // both end in a null entry for GetDParameter, but it fills in a default only for the second.
    if (!shader->GetDataInstance() && no_container) *no_container = true;
    return shader->GetDataInstance();
}

Float ShiftToDisplay(const BaseContainer& container, bool horizontal, Float stored) {
    Int32 width = 0, height = 0;
    MatrixOf(container, width, height);
    // Taking the units from the header, a vertical shift of 0.1 image widths on a 1920 x 1080
    // matrix is 192 pixels, and measured in half heights of 540 it shows as 0.3556.
    return common_ketra::RoundToStep(stored * common_ketra::ShiftDisplayScale(horizontal, width, height),
                                     1e-4);
}

Float ShiftFromDisplay(const BaseContainer& container, bool horizontal, Float display) {
    Int32 width = 0, height = 0;
    MatrixOf(container, width, height);
    const Float scale = common_ketra::ShiftDisplayScale(horizontal, width, height);
    // The way back is not rounded: 0.3556 typed for a 1920 x 1080 matrix is stored as 0.1000125
    // and shows as 0.3556 again. A scale near zero, as a matrix without a usable size might give,
    // would blow up the division, so the value then passes unchanged.
    return scale > 1e-9 ? display / scale : display;
}

bool ProjectorGenerator::GetDParameter(const GeListNode* node, const DescID& id, GeData& value,
                                       DescFlagsGet& flags) const {
    const auto* object = dynamic_cast<const BaseObject*>(node);
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || id.IsEmpty()) return true;
    const Int32 parameter = id[0].id;
    if (IsMirroredCardId(parameter)) {
        bool no_container = false;
        const BaseContainer* card = MirroredCardContainer(object, &no_container);
        const GeData* entry = card ? card->GetDataPointer(parameter - kTestCardMirror) : nullptr;
        // A card that has not stored this entry answers with the default, so the field shows what
        // the card uses until it is edited.
        if (!entry && !no_container)
            entry = TestPatternDefaults().GetDataPointer(parameter - kTestCardMirror);
        if (entry) value = *entry;
        MarkHandled(flags, DescFlagsGet::ParameterRead);
        return true;
    }
    if (parameter == kShowSlide) {
        // The switch is answered as the integer 1 or 0, and counts as on while nothing is stored.
        value = GeData(Int32(bc->GetBool(kShowSlide, true) ? 1 : 0));
    } else if (parameter == kSlideBrightness) {
        // A negative brightness is shown as 0; the stored value stays as it is.
        value = GeData(std::max(bc->GetFloat(kSlideBrightness, 1.0), 0.0));
    } else if (const Int32 axis = ShiftAxisParameter(parameter)) {
        value = GeData(ShiftToDisplay(*bc, axis == kProjectorShiftH, bc->GetFloat(axis)));
    } else {
        return true;
    }
    MarkHandled(flags, DescFlagsGet::ParameterRead);
    return true;
}

bool ProjectorGenerator::SetDParameter(GeListNode* node, const DescID& id, const GeData& value,
                                       DescFlagsSet& flags) {
    auto* object = dynamic_cast<BaseObject*>(node);
    BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (!bc || id.IsEmpty()) return true;
    const Int32 parameter = id[0].id;
    if (IsMirroredCardId(parameter)) {
        BaseShader* shader = SlideCardShader(object);
        // Without a slide material there is no card to write to, so the slide is synchronised
        // first and the shader looked up again. This touches the document's materials and is
        // therefore kept to the main thread.
        if (!LinkedSlideMaterial(object) && maxon::IsMainThread()) {
            SyncSlide(object, nullptr);
            shader = SlideCardShader(object);
        }
        if (shader && shader->GetDataInstance()) {
            shader->GetDataInstance()->SetData(parameter - kTestCardMirror, value);
            // The shader holds the value but the material is what gets drawn, so both are told of
            // the change, the shader first.
            shader->Message(kMsgUpdate);
            if (BaseMaterial* material = LinkedSlideMaterial(object)) material->Message(kMsgUpdate);
        }
        MarkHandled(flags, DescFlagsSet::ParameterWritten);
        return true;
    }
    if (parameter == 900) {
        // The name: the host's own handling, then the slide follows it.
        if (value.GetType() == DataType::String) object->SetName(value.GetString());
        SyncSlide(object, nullptr);
        MarkHandled(flags, DescFlagsSet::ParameterWritten);
        return true;
    }
    if (parameter == kProjectorCalcBlock) {
        if (const auto* data = GetCustomRecord<CalcBlockData>(value, kCalcBlockDataTypeId)) {
            // The mode goes in before the request is applied, as ApplyCalcBlockRequest works on
            // the same container. OnParameterSet later derives the edited input from this stored
            // mode too.
            if (data->input_mode != bc->GetInt32(kProjectorCalcMode)) {
                bc->SetInt32(kProjectorCalcMode, data->input_mode);
                object->SetDirty(DirtyFlags::Description | DirtyFlags::Data);
            }
            if (ApplyCalcBlockRequest(bc, *data, object)) object->SetDirty(DirtyFlags::Data);
        }
        MarkHandled(flags, DescFlagsSet::ParameterWritten);
        return true;
    }
    if (parameter == kProjectorTrScale) {
        const auto* fresh = GetCustomRecord<TrScaleData>(value, kTrScaleDataTypeId);
        const GeData* stored_value = bc->GetDataPointer(kProjectorTrScale);
        const auto* stored =
            stored_value ? GetCustomRecord<TrScaleData>(*stored_value, kTrScaleDataTypeId) : nullptr;
        // Whether the scale may be edited is decided by the stored record, not by the incoming
        // one; the incoming one decides only when nothing is stored yet.
        if (!stored) stored = fresh;
        if (fresh && stored && stored->editable != 0) {
            const Float ratio = std::max(fresh->throw_ratio, 0.001);
            // The ratio is floored at 0.001, and a value within 1e-9 of the stored one is ignored,
            // so sending the same ratio again does not mark the object dirty.
            if (std::abs(ratio - bc->GetFloat(kProjectorThrowRatio)) > 1e-9) {
                bc->SetFloat(kProjectorThrowRatio, ratio);
                object->SetDirty(DirtyFlags::Data);
            }
        }
        MarkHandled(flags, DescFlagsSet::ParameterWritten);
        return true;
    }
    if (const Int32 axis = ShiftAxisParameter(parameter)) {
        const bool horizontal = axis == kProjectorShiftH;
        // The order matters: old limits are migrated first, and the cached record is then dropped
        // and fetched so that it is built from the migrated values. The fetch is made to fill the
        // cache; its result is not needed here.
        MigrateLegacyShiftLimits(bc);
        InvalidateModelRecord();
        GetCachedModelRecord(bc);
        RefreshStackUnitOffsets(bc);
        Float stored = ShiftFromDisplay(*bc, horizontal, value.GetFloat());
        if (IsCustomProjector(bc)) {
            const common_ketra::ShiftTravel travel = common_ketra::CustomShiftTravelRaw(
                bc->GetFloat(kCustomShiftUp), bc->GetFloat(kCustomShiftDown), bc->GetFloat(kCustomShiftLeft),
                bc->GetFloat(kCustomShiftRight), bc->GetInt32(kCustomMatrixWidth),
                bc->GetInt32(kCustomMatrixHeight));
            stored = common_ketra::ClampShiftAxis(travel, horizontal, stored);
        }
        // Without zone points the axis stands alone. With them, limiting one axis may move the
        // other, so both shifts are written back.
        if (shift_zone_points.empty()) {
            bc->SetFloat(axis, stored);
        } else {
            const common_ketra::Point2D both = ClampShiftAxisFollowOnObject(
                *this, horizontal, bc->GetFloat(kProjectorShiftH), bc->GetFloat(kProjectorShiftV), stored);
            bc->SetFloat(kProjectorShiftH, both.x);
            bc->SetFloat(kProjectorShiftV, both.y);
        }
        MarkHandled(flags, DescFlagsSet::ParameterWritten);
        return true;
    }
    return true;
}

bool ProjectorGenerator::GetDEnabling(const GeListNode* node, const DescID& id, const GeData& value,
                                      const BaseContainer* item_description) const {
    const auto* object = dynamic_cast<const BaseObject*>(node);
    const BaseContainer* bc = object ? object->GetDataInstance() : nullptr;
    if (id.IsEmpty()) return true;
    const Int32 parameter = id[0].id;
    const bool card_field =
        IsMirroredCardId(parameter) && parameter != kCardAlwaysEnabledA && parameter != kCardAlwaysEnabledB;
    switch (parameter) {
        // The stack fields need a container with the stack switched on. They are tested before the
        // general check below, which enables fields when there is no container.
        case kStackUnits:
        case kStackUnitsCross:
        case kStackTypedPitch:
        case kStackExtraCrossGap:
        case kStackUnitCones:
        case kStackGatePerUnit:
            return bc && bc->GetBool(kStackEnabled);
        default:
            break;
    }
    if (!bc) return true;
    if ((parameter == kProjectorSlideImage || card_field) && !bc->GetBool(kShowSlide, true)) return false;
    // A picture takes the place of the test card, so the card's fields are locked. The picture
    // field itself is not part of this test and stays editable, so that the picture can be cleared
    // again.
    if (card_field && bc->GetFilename(kProjectorSlideImage).IsPopulated()) return false;
    if (parameter == kProjectorLens) return bc->GetInt32(kProjectorModel) >= 1;
    if (parameter == kShowBankingRing) return !bc->GetBool(kProjectorFreeFromTarget);
    // Mode 2 is the one in which the throw distance is the honoured input; in the other modes the
    // field only shows the ratio.
    if (parameter == kProjectorThrowRatio) return bc->GetInt32(kProjectorCalcMode) == 2;
    return true;
}

}  // namespace cinema
