// The defaults of a new projector, its hold state in the scene file and what a copy takes over.
#include "host/hyper_file.h"
#include "model/custom_projector_preset.h"
#include "projector/cones/custom_preset_object.h"
#include "projector/object/projector_generator.h"
#include "projector/optics/stack_summary.h"
#include "projector/record/projector_params.h"

namespace cinema {

namespace {

// Result and information texts, "-" until computed.
constexpr Int32 kResultTexts[] = {1101, 1102, 1103, 1108, 2102, 2103, 2104, 2105};

// About 0.353 in each channel, well under the 0.999 from which FollowCasingColour takes a casing
// as white.
constexpr Vector kDefaultCasingColour{90.0 / 255.0, 90.0 / 255.0, 90.0 / 255.0};

// Writes without looking at what is there, so it suits only a fresh object; run on one in use, it
// would reset the user's settings.
void WriteProjectorDefaults(BaseContainer& bc) {
    bc.SetInt32(kProjectorKind, kCustomProjector);
    bc.SetInt32(kProjectorPlacementMode, 1);
    bc.SetInt32(kProjectorCalcMode, 2);
    bc.SetBool(kStackEnabled, false);
    bc.SetInt32(kFrameChoice, 0);
    bc.SetInt32(kHandAccessory, 0);
    bc.SetInt32(kStackUnits, 2);
    bc.SetInt32(kStackUnitsCross, 1);
    bc.SetFloat(kStackTypedPitch, 0.0);
    bc.SetFloat(kStackExtraCrossGap, 0.0);
    bc.SetBool(kStackUnitCones, true);
    bc.SetBool(kStackGatePerUnit, true);

    // Snapped, so that a new body holds exactly 80 x 40 x 110 cm.
    const common_ketra::CustomProjectorFields fields = common_ketra::DefaultCustomProjectorFields();
    ApplyCustomFieldsToObject(bc, fields, true);

    // Written after the preset fields, so that this mode and the values below stand whatever the
    // preset call put into the container.
    bc.SetInt32(kProjectorCalcMode, 2);
    // Starting at the lower end of the preset's range keeps the first ratio inside its limits.
    bc.SetFloat(kProjectorThrowRatio, fields.throw_ratio_min);
    bc.SetFloat(kProjectorScreenWidth, 500.0);
    bc.SetFloat(kProjectorWidthRequest, 500.0);
    bc.SetFloat(kProjectorThrowDistance, 500.0);
    bc.SetFloat(kProjectorPixelSize, 0.0);
    bc.SetFloat(kProjectorIlluminance, 0.0);
    bc.SetFloat(kProjectorShiftH, 0.0);
    bc.SetFloat(kProjectorShiftV, 0.0);

    bc.SetBool(kProjectorLensLock, false);
    bc.SetBool(kProjectorFormulaRange, true);
    bc.SetBool(kProjectorQuadPixel, false);
    bc.SetString(kProjectorLensCover, "0");

    for (Int32 id : std::initializer_list<Int32>{kShowImageCone, kShowTargetIcons, kShowShiftPad,
                                                 kShowPadStrip, kShowLensPreview}) {
        bc.SetBool(id, true);
    }
    bc.SetBool(kShowNominalScreen, false);
    bc.SetBool(kShowUnselected, false);
    bc.SetBool(kShowBankingRing, true);
    bc.SetVector(kProjectorCasingColour, kDefaultCasingColour);
    bc.SetBool(kShowSlide, true);
    bc.SetFilename(kProjectorSlideImage, Filename());

    bc.SetFloat(kSlideBrightness, 1.0);
    bc.SetFloat(kProjectorBank, 0.0);
    bc.SetBool(kProjectorFreeFromTarget, false);
    bc.SetBool(kLegacyCustomFrame, false);

    for (Int32 id : kResultTexts) bc.SetString(id, "-");
}

// The section toggles, only when absent, so that an object that already carries its sections keeps them.
void WriteSectionDefaults(BaseContainer& bc) {
    // Presence is tested, not the value: a toggle stored as false counts as present and is not
    // switched on again.
    const auto set_if_absent = [&bc](Int32 id, const GeData& value) {
        if (!bc.Contains(id)) bc.SetData(id, value);
    };
    set_if_absent(kShowInfoSheet, GeData(true));
    for (Int32 id : std::initializer_list<Int32>{kShowLensL2, kShowLensL3, kShowLensRotation, kShowCentreX,
                                                 kShowCentreY}) {
        set_if_absent(id, GeData(false));
    }
    set_if_absent(kCustomSections, GeData(Int32(7)));
}

}  // namespace

bool ProjectorGenerator::Init(GeListNode* node, bool is_clone_init) {
    if (!node) return false;
    // A clone gets its values from its source, so defaults written here would be wasted work or
    // would stand in their way.
    if (is_clone_init) return true;
    auto* list = dynamic_cast<BaseList2D*>(node);
    BaseContainer* bc = list ? list->GetDataInstance() : nullptr;
    if (!bc) return false;
    WriteProjectorDefaults(*bc);
    if (auto* object = dynamic_cast<BaseObject*>(node)) {
        // Comes after the defaults, because those set the result texts to "-" and would otherwise
        // wipe out what has just been computed.
        UpdateInfoSheetData(object);
        UpdateStackSummaryText(object);
    }
    WriteSectionDefaults(*bc);
    list->SetDirty(DirtyFlags::Description);
    return true;
}

// The fields are read into locals in exactly the order Write puts them out, and the members are
// set only when the last one has arrived. A level below 1 carries no hold state, so nothing is
// read and the members keep their values.
bool ProjectorGenerator::Read(GeListNode* node, HyperFile* file, Int32 level) {
    if (level < 1) return true;
    if (!file) return false;
    Int32 mode = 0;
    Vector anchor_point, held_point, offset;
    bool anchor_set = false, held_set = false;
    // A stream that ends early changes nothing.
    if (!file->ReadInt32(&mode) || !file->ReadVector(&anchor_point) || !file->ReadBool(&anchor_set) ||
        !file->ReadVector(&held_point) || !file->ReadBool(&held_set) || !file->ReadVector(&offset)) {
        return false;
    }
    hold_mode = mode;
    anchor = anchor_point;
    anchor_valid = anchor_set;
    held_position = held_point;
    held = held_set;
    axis_offset = offset;
    // The state has just come from the file, so it counts as known and no restoring is asked for
    // on the next execute.
    restore_on_execute = false;
    hold_state_known = true;
    return true;
}

// The order and the types are the file format: integer, vector, flag, vector, flag, vector. A
// field changed here must change in Read as well. The chain stops at the first failed write and
// returns false.
bool ProjectorGenerator::Write(const GeListNode* node, HyperFile* file) const {
    return file && file->WriteInt32(hold_mode) && file->WriteVector(anchor) &&
           file->WriteBool(anchor_valid) && file->WriteVector(held_position) && file->WriteBool(held) &&
           file->WriteVector(axis_offset);
}

bool ProjectorGenerator::CopyTo(NodeData* destination, const GeListNode* source_node,
                                GeListNode* destination_node, Int32 flags) const {
    auto* copy = dynamic_cast<ProjectorGenerator*>(destination);
    if (!copy) return false;
    // The copy takes over anchor, hold and build frame, so that it keeps its aim like its source.
    // Members not set here, such as materials_synced or lens_repick_pending, keep what the
    // destination already had.
    copy->hold_mode = hold_mode;
    copy->anchor = anchor;
    copy->anchor_valid = anchor_valid;
    copy->held_position = held_position;
    copy->held = held;
    copy->axis_offset = axis_offset;
    copy->build_hold_frame = build_hold_frame;
    copy->hold_state_known = hold_state_known;
    copy->restore_on_execute = restore_on_execute;
    copy->build_origin = build_origin;
    // These two start cleared in the copy, whatever the source was doing at the time.
    copy->moved_by_build = false;
    copy->hold_flag = false;
    return true;
}

}  // namespace cinema
